// Linked into every Windows test program. The C runtime writes "\r\n" for each "\n" on standard
// output, and CMake's test discovery reads the test list on Linux, where the "\r" would become
// part of every suite's name.
#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace {

const int binary_output = [] {
    std::fflush(stdout);
    return _setmode(_fileno(stdout), _O_BINARY);
}();

} // namespace
