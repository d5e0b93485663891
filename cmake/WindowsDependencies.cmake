# The libraries of the Windows cross-build, under the names the Linux build imports them by, so
# the core's own CMake files are the same for both. Debian has no mingw packages of them: Boost
# and nlohmann-json are used from the build machine's headers, Boost.URL is compiled here, OpenSSL
# comes from scripts/openssl-windows.
set(VOXLET_WINDOWS_OPENSSL_ROOT "" CACHE PATH
    "OpenSSL built for mingw-w64 (the folder scripts/openssl-windows prints)")
if(NOT EXISTS "${VOXLET_WINDOWS_OPENSSL_ROOT}/lib/libssl.a")
    message(FATAL_ERROR "No OpenSSL for mingw-w64 in '${VOXLET_WINDOWS_OPENSSL_ROOT}'; "
                        "scripts/build windows makes it with scripts/openssl-windows.")
endif()

# A folder that holds only links to the header-only libraries: putting /usr/include itself on the
# include path would put glibc's headers in front of mingw's.
set(voxlet_host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${voxlet_host_headers}")
foreach(library boost nlohmann)
    if(NOT EXISTS "/usr/include/${library}")
        message(FATAL_ERROR "No /usr/include/${library}; run scripts/setup.")
    endif()
    file(CREATE_LINK "/usr/include/${library}" "${voxlet_host_headers}/${library}" SYMBOLIC)
endforeach()

# Windows 10 is the oldest system the client supports. NOMINMAX keeps <windows.h> from defining
# min and max as macros over std::min and std::max.
add_library(voxlet_windows_base INTERFACE)
target_compile_definitions(voxlet_windows_base INTERFACE _WIN32_WINNT=0x0A00 WINVER=0x0A00
    NOMINMAX UNICODE _UNICODE)
target_include_directories(voxlet_windows_base SYSTEM INTERFACE "${voxlet_host_headers}")

add_library(voxlet_boost_system INTERFACE)
target_link_libraries(voxlet_boost_system INTERFACE voxlet_windows_base ws2_32 mswsock)
add_library(Boost::system ALIAS voxlet_boost_system)

# Boost.URL's one compiled part, which Debian builds only for the build machine.
set(voxlet_boost_url_source "${CMAKE_BINARY_DIR}/generated/boost_url.cpp")
file(WRITE "${voxlet_boost_url_source}" "#include <boost/url/src.hpp>\n")
add_library(voxlet_boost_url STATIC "${voxlet_boost_url_source}")
target_link_libraries(voxlet_boost_url PUBLIC voxlet_boost_system)
target_compile_definitions(voxlet_boost_url PUBLIC BOOST_URL_STATIC_LINK)
set_target_properties(voxlet_boost_url PROPERTIES UNITY_BUILD OFF)
add_library(Boost::url ALIAS voxlet_boost_url)

add_library(voxlet_nlohmann_json INTERFACE)
target_link_libraries(voxlet_nlohmann_json INTERFACE voxlet_windows_base)
add_library(nlohmann_json::nlohmann_json ALIAS voxlet_nlohmann_json)

# OpenSSL's static libraries and the system libraries they call (sockets, the random source and
# the certificate store's API, which the client never uses for trust).
add_library(OpenSSL::Crypto STATIC IMPORTED)
set_target_properties(OpenSSL::Crypto PROPERTIES
    IMPORTED_LOCATION "${VOXLET_WINDOWS_OPENSSL_ROOT}/lib/libcrypto.a"
    INTERFACE_INCLUDE_DIRECTORIES "${VOXLET_WINDOWS_OPENSSL_ROOT}/include"
    INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;advapi32;user32;bcrypt")
add_library(OpenSSL::SSL STATIC IMPORTED)
set_target_properties(OpenSSL::SSL PROPERTIES
    IMPORTED_LOCATION "${VOXLET_WINDOWS_OPENSSL_ROOT}/lib/libssl.a"
    INTERFACE_INCLUDE_DIRECTORIES "${VOXLET_WINDOWS_OPENSSL_ROOT}/include"
    INTERFACE_LINK_LIBRARIES OpenSSL::Crypto)

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
