# Script mode: writes OUTPUT, a C++ source with one string per PEM certificate found in
# CERTIFICATE_DIR (one string each keeps every literal far below the length compilers must accept).
file(GLOB certificates "${CERTIFICATE_DIR}/*.crt")
list(SORT certificates)
set(entries "")
set(count 0)
foreach(certificate IN LISTS certificates)
    file(READ "${certificate}" pem)
    string(FIND "${pem}" ")voxletpem\"" clash)
    if(NOT clash EQUAL -1)
        message(FATAL_ERROR "${certificate} cannot be embedded")
    endif()
    string(APPEND entries "    R\"voxletpem(${pem})voxletpem\",\n")
    math(EXPR count "${count} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from ${CERTIFICATE_DIR}; do not edit.
#include \"net/builtin_root_certificates.h\"

namespace voxlet::net {

namespace {
constexpr std::array<std::string_view, ${count}> certificates{
${entries}};
} // namespace

std::span<const std::string_view> builtin_root_certificates() {
    return certificates;
}

} // namespace voxlet::net
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
