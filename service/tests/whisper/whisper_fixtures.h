#pragma once

#include <filesystem>
#include <string>

namespace voxlet::service::test {

// A whisper model file of the given shape ("tiny", "base", "small") with random weights and
// GPT-2's vocabulary, written once per build folder; empty when the vocabulary or numpy is
// missing (see service/third-party/fetch-gpt2-vocabulary).
std::filesystem::path generated_whisper_model(const std::string& shape);

// The sentence spoken by flite's "slt" voice as upload audio (16 kHz mono signed 16-bit
// little-endian); empty when flite or sox is missing.
std::string spoken(const std::string& sentence);

// A scratch folder removed with this object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace voxlet::service::test
