// Runs a fuzz target's entry point once for every input file it is given (folders are read
// whole), so the committed seeds and the inputs that once crashed are replayed as a regression test
// in an ordinary sanitizer build, without libFuzzer. A broken property or a sanitizer report ends
// the run; the input being replayed was printed just before.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> inputs_of(const std::filesystem::path& argument) {
    if (!std::filesystem::is_directory(argument)) {
        return {argument};
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(argument)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv) {
    std::size_t replayed = 0;
    for (int index = 1; index < argc; ++index) {
        if (!std::filesystem::exists(argv[index])) {
            continue; // a target without recorded crashes has no folder for them
        }
        for (const auto& file : inputs_of(argv[index])) {
            std::ifstream stream(file, std::ios::binary);
            if (!stream) {
                std::cerr << "replay: " << file.string() << " could not be read\n";
                return 1;
            }
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream),
                                                  std::istreambuf_iterator<char>()};
            std::cerr << "replay: " << file.string() << "\n";
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    if (replayed == 0) {
        std::cerr << "replay: no input found\n";
        return 1;
    }
    std::cout << "replay: " << replayed << " inputs, no fault\n";
    return 0;
}
