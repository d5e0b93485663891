# Compiles the sanitizer options of a sanitizer build (tests/sanitizers/default_options.cpp.in)
# into every program of the build, so no way of starting one can miss the suppressions.

function(voxlet_executables_in directory out)
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    set(found)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        voxlet_executables_in("${subdirectory}" below)
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

function(voxlet_add_sanitizer_defaults)
    set(VOXLET_SANITIZER_DIR "${PROJECT_SOURCE_DIR}/tests/sanitizers")
    set(source "${CMAKE_BINARY_DIR}/sanitizer_default_options.cpp")
    configure_file("${PROJECT_SOURCE_DIR}/tests/sanitizers/default_options.cpp.in" "${source}"
        @ONLY)
    voxlet_executables_in("${PROJECT_SOURCE_DIR}" programs)
    foreach(program IN LISTS programs)
        target_sources(${program} PRIVATE "${source}")
        # Compiled on its own, so adding it leaves the program's unity batches as they were.
        set_source_files_properties("${source}" TARGET_DIRECTORY ${program}
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
endfunction()
