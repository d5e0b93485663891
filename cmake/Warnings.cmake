# Warnings are errors on the project's own targets; third-party headers are included as system headers.
function(voxlet_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
        -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wnull-dereference
        -Wimplicit-fallthrough -Wno-missing-field-initializers -Werror)
endfunction()
