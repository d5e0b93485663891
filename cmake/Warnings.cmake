# Warnings are errors on the project's own targets; third-party headers are included as system headers.
function(voxlet_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
        -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wnull-dereference
        -Wimplicit-fallthrough -Wno-missing-field-initializers -Werror)
    # GCC 12 reports false null dereferences, new/delete mismatches and uninitialised reads (a
    # moved-from variant in an Asio channel) inside inlined Boost and
    # standard library code once optimising; the checks stay on in unoptimised builds.
    # The Windows debug build is optimised too (-O1: unoptimised, one object would hold more
    # symbols than the COFF format allows).
    set(optimised "$<OR:$<NOT:$<CONFIG:Debug>>,$<BOOL:${WIN32}>>")
    target_compile_options(${target} PRIVATE
        $<${optimised}:-Wno-null-dereference>
        $<${optimised}:-Wno-mismatched-new-delete>
        $<${optimised}:-Wno-maybe-uninitialized>)
    # In a unity build every source but the batch's own is an included file, and GCC then warns
    # about each coroutine frame or member that holds a type from a source's anonymous namespace.
    # Each source still has its own namespace; only the batch file is new.
    get_target_property(unity ${target} UNITY_BUILD)
    if(unity)
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()
