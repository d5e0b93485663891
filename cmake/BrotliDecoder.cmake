# The Brotli decoder that serves the embedded pages, as the target voxlet_brotli_decoder.
#
# On Linux it is Debian's libbrotlidec. Debian has no mingw build of it, so the Windows build
# compiles the decoder's C files from Debian's source package (the same code, with Debian's
# patches), fetched once into the build folder with apt-get.
if(TARGET voxlet_brotli_decoder)
    return()
endif()

if(NOT WIN32)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VOXLET_BROTLI_DEC REQUIRED IMPORTED_TARGET libbrotlidec)
    add_library(voxlet_brotli_decoder INTERFACE)
    target_link_libraries(voxlet_brotli_decoder INTERFACE PkgConfig::VOXLET_BROTLI_DEC)
    return()
endif()

set(voxlet_brotli_root "${CMAKE_BINARY_DIR}/brotli-source")
file(GLOB voxlet_brotli_tree LIST_DIRECTORIES true "${voxlet_brotli_root}/brotli-*")
if(NOT voxlet_brotli_tree OR NOT EXISTS "${voxlet_brotli_tree}/c/dec/decode.c")
    file(REMOVE_RECURSE "${voxlet_brotli_root}")
    file(MAKE_DIRECTORY "${voxlet_brotli_root}")
    # The security suite first; a mirror's index can name a version its pool no longer has, so
    # the release suite is the fallback.
    foreach(suite bookworm-security bookworm)
        execute_process(COMMAND apt-get source -qq "brotli/${suite}"
            WORKING_DIRECTORY "${voxlet_brotli_root}"
            RESULT_VARIABLE fetched OUTPUT_QUIET ERROR_QUIET)
        file(GLOB voxlet_brotli_tree LIST_DIRECTORIES true "${voxlet_brotli_root}/brotli-*")
        if(fetched EQUAL 0 AND voxlet_brotli_tree AND EXISTS "${voxlet_brotli_tree}/c/dec/decode.c")
            break()
        endif()
        file(REMOVE_RECURSE "${voxlet_brotli_root}")
        file(MAKE_DIRECTORY "${voxlet_brotli_root}")
        set(voxlet_brotli_tree "")
    endforeach()
    if(NOT voxlet_brotli_tree)
        message(FATAL_ERROR "Could not fetch Debian's brotli source package with apt-get source; "
                            "run scripts/setup (it adds the deb-src entries).")
    endif()
endif()
list(GET voxlet_brotli_tree 0 voxlet_brotli_tree)

file(GLOB voxlet_brotli_sources "${voxlet_brotli_tree}/c/common/*.c" "${voxlet_brotli_tree}/c/dec/*.c")
add_library(voxlet_brotli_decoder STATIC ${voxlet_brotli_sources})
target_include_directories(voxlet_brotli_decoder SYSTEM PUBLIC "${voxlet_brotli_tree}/c/include")
set_target_properties(voxlet_brotli_decoder PROPERTIES UNITY_BUILD OFF C_STANDARD 99)
