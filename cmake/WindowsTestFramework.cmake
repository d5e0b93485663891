# GoogleTest for the Windows cross-build, compiled from the sources Debian's googletest package
# ships (there is no mingw build of it), under the names find_package(GTest) gives on Linux.
set(VOXLET_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory("${VOXLET_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
foreach(library gtest gtest_main gmock gmock_main)
    set_target_properties(${library} PROPERTIES UNITY_BUILD OFF)
endforeach()
target_sources(gtest INTERFACE "${PROJECT_SOURCE_DIR}/tests/support/binary_output_windows.cpp")

# Every test program runs under Wine in a prefix of this build's own, made on first use, so no
# test reads or changes the user's ~/.wine. Tests are listed when ctest runs, not at build time,
# so a build needs no working Wine.
find_program(VOXLET_WINEBOOT wineboot REQUIRED)
find_program(VOXLET_WINESERVER wineserver REQUIRED)
set(VOXLET_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
configure_file("${CMAKE_CURRENT_LIST_DIR}/wine-run.in" "${CMAKE_BINARY_DIR}/wine-run" @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-run")
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
