# Compiles the Mozilla root set from Debian's ca-certificates into the program, so the client
# trusts the same public roots everywhere and never reads the system store at run time.
set(VOXLET_ROOT_CERTIFICATE_DIR "/usr/share/ca-certificates/mozilla"
    CACHE PATH "Folder of the Mozilla root certificates (*.crt, PEM) compiled into the client")

function(voxlet_embed_root_certificates target)
    file(GLOB certificates "${VOXLET_ROOT_CERTIFICATE_DIR}/*.crt")
    if(NOT certificates)
        message(FATAL_ERROR "No root certificates in ${VOXLET_ROOT_CERTIFICATE_DIR}; "
                            "install the ca-certificates package.")
    endif()
    set(output "${CMAKE_CURRENT_BINARY_DIR}/generated/builtin_root_certificates.cpp")
    add_custom_command(
        OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" "-DCERTIFICATE_DIR=${VOXLET_ROOT_CERTIFICATE_DIR}"
                "-DOUTPUT=${output}" -P "${PROJECT_SOURCE_DIR}/cmake/write_root_certificates.cmake"
        DEPENDS ${certificates} "${PROJECT_SOURCE_DIR}/cmake/write_root_certificates.cmake"
        COMMENT "Embedding the Mozilla root certificates"
        VERBATIM)
    target_sources(${target} PRIVATE "${output}")
endfunction()
