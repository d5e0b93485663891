# Warnings are errors on the project's own targets; third-party headers are included as system headers.
function(voxlet_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
        -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wnull-dereference
        -Wimplicit-fallthrough -Wno-missing-field-initializers -Werror)
    # GCC 12 reports false null dereferences and new/delete mismatches inside inlined Boost and
    # standard library code once optimising; the checks stay on in unoptimised builds.
    target_compile_options(${target} PRIVATE
        $<$<NOT:$<CONFIG:Debug>>:-Wno-null-dereference>
        $<$<NOT:$<CONFIG:Debug>>:-Wno-mismatched-new-delete>)
endfunction()
