# The WebView2 SDK (headers and the static loader) from its NuGet package, as the target
# voxlet_webview2. Restored at configure time with the dotnet client into the build folder; nothing
# of the package is kept in the repository.
#
# The loader is built with MSVC. Two things stand between it and mingw-w64's linker, and both are
# settled here once: its objects define the interface identifiers that WebView2.h also defines
# (selectany on our side, so they are made local to the loader's objects), and their linker
# directives name MSVC's libraries (dropped). What MSVC's runtime gives those objects is in
# src/platform/windows/webview2_compat/msvc_abi.cpp.
if(TARGET voxlet_webview2)
    return()
endif()

# The newest release the package registry serves that has been checked with mingw-w64 and Wine.
set(VOXLET_WEBVIEW2_VERSION "1.0.3719.77")

find_program(VOXLET_DOTNET dotnet REQUIRED)
find_program(VOXLET_MINGW_AR ${VOXLET_MINGW_PREFIX}-ar REQUIRED)
find_program(VOXLET_MINGW_OBJCOPY ${VOXLET_MINGW_PREFIX}-objcopy REQUIRED)

set(voxlet_sdk_work "${CMAKE_BINARY_DIR}/webview2-sdk")
set(voxlet_sdk_root "${voxlet_sdk_work}/packages/microsoft.web.webview2/${VOXLET_WEBVIEW2_VERSION}")
set(voxlet_sdk_native "${voxlet_sdk_root}/build/native")
set(voxlet_loader "${voxlet_sdk_work}/libwebview2loader.a")

if(NOT EXISTS "${voxlet_sdk_native}/include/WebView2.h")
    # A project that only downloads the package: no framework assets are resolved for it.
    file(WRITE "${voxlet_sdk_work}/restore/webview2-sdk.csproj"
"<Project Sdk=\"Microsoft.NET.Sdk\">
  <PropertyGroup>
    <TargetFramework>netstandard2.0</TargetFramework>
  </PropertyGroup>
  <ItemGroup>
    <PackageDownload Include=\"Microsoft.Web.WebView2\" Version=\"[${VOXLET_WEBVIEW2_VERSION}]\" />
  </ItemGroup>
</Project>
")
    message(STATUS "Restoring Microsoft.Web.WebView2 ${VOXLET_WEBVIEW2_VERSION} with dotnet")
    execute_process(
        COMMAND "${VOXLET_DOTNET}" restore "${voxlet_sdk_work}/restore/webview2-sdk.csproj"
                --packages "${voxlet_sdk_work}/packages" --nologo --verbosity quiet
        RESULT_VARIABLE restored OUTPUT_VARIABLE restore_output ERROR_VARIABLE restore_output)
    if(NOT restored EQUAL 0 OR NOT EXISTS "${voxlet_sdk_native}/include/WebView2.h")
        message(FATAL_ERROR "Could not restore the WebView2 SDK:\n${restore_output}")
    endif()
    file(REMOVE "${voxlet_loader}")
endif()

if(NOT EXISTS "${voxlet_loader}")
    set(static_lib "${voxlet_sdk_native}/x64/WebView2LoaderStatic.lib")
    set(objects "${voxlet_sdk_work}/loader-objects")
    file(REMOVE_RECURSE "${objects}")
    file(MAKE_DIRECTORY "${objects}")
    execute_process(COMMAND "${VOXLET_MINGW_AR}" t "${static_lib}"
        OUTPUT_VARIABLE members RESULT_VARIABLE listed)
    if(NOT listed EQUAL 0)
        message(FATAL_ERROR "Could not read ${static_lib}")
    endif()
    string(REPLACE "\n" ";" members "${members}")
    set(rewritten)
    foreach(member IN LISTS members)
        if(member STREQUAL "")
            continue()
        endif()
        get_filename_component(name "${member}" NAME)
        # The members are stored under their full build path, so they are read one by one.
        execute_process(COMMAND "${VOXLET_MINGW_AR}" pP "${static_lib}" "${member}"
            OUTPUT_FILE "${objects}/${name}" RESULT_VARIABLE extracted)
        execute_process(COMMAND "${VOXLET_MINGW_OBJCOPY}" --wildcard --localize-symbol=IID_*
                --remove-section=.drectve --strip-debug "${objects}/${name}"
            RESULT_VARIABLE copied)
        if(NOT extracted EQUAL 0 OR NOT copied EQUAL 0)
            message(FATAL_ERROR "Could not prepare the WebView2 loader's ${member}")
        endif()
        list(APPEND rewritten "${objects}/${name}")
    endforeach()
    execute_process(COMMAND "${VOXLET_MINGW_AR}" rcs "${voxlet_loader}" ${rewritten}
        RESULT_VARIABLE archived)
    if(NOT archived EQUAL 0)
        message(FATAL_ERROR "Could not archive the WebView2 loader")
    endif()
endif()

# The loader's objects call into the MSVC runtime parts, so those come after it on the link line.
add_library(voxlet_webview2_msvc_abi STATIC
    "${PROJECT_SOURCE_DIR}/src/platform/windows/webview2_compat/msvc_abi.cpp")
set_target_properties(voxlet_webview2_msvc_abi PROPERTIES UNITY_BUILD OFF)
add_library(voxlet_webview2_loader STATIC IMPORTED)
set_target_properties(voxlet_webview2_loader PROPERTIES IMPORTED_LOCATION "${voxlet_loader}"
    INTERFACE_LINK_LIBRARIES "voxlet_webview2_msvc_abi;ole32;oleaut32;shlwapi;version;advapi32;user32")

add_library(voxlet_webview2 INTERFACE)
# Our compatibility headers come first: WebView2.h includes a Windows SDK header mingw-w64 lacks.
target_include_directories(voxlet_webview2 SYSTEM INTERFACE
    "${PROJECT_SOURCE_DIR}/src/platform/windows/webview2_compat" "${voxlet_sdk_native}/include")
target_link_libraries(voxlet_webview2 INTERFACE voxlet_webview2_loader)
