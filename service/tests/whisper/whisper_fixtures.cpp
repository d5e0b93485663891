/*
 * Prepares what the whisper tests need by running outside programs: a generated model file and
 * synthesised speech. Both functions answer an empty value when their command fails, which lets a
 * test skip itself. The model is kept between runs, while speech is made anew in a scratch folder
 * on each call.
 */
#include "whisper_fixtures.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace voxlet::service::test {

namespace {

std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

} // namespace

ScratchFolder::ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "voxlet-whisper.XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern must be a writable string and holds the
    // real path afterwards.
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("Could not make a scratch folder.");
    }
    m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path generated_whisper_model(const std::string& shape) {
    const std::filesystem::path vocabulary = VOXLET_GPT2_VOCABULARY;
    const std::filesystem::path model =
        std::filesystem::path(VOXLET_TEST_MODEL_DIR) / ("ggml-" + shape + "-random.bin");
    std::error_code error;
    const auto made = std::filesystem::last_write_time(model, error);
    // A model at least as new as its generator is reused; touching the generator makes the next
    // call write it again. The vocabulary is needed only for that, so its check comes later.
    if (!error && made >= std::filesystem::last_write_time(VOXLET_MAKE_WHISPER_MODEL)) {
        return model;
    }
    if (!std::filesystem::exists(vocabulary)) {
        return {};
    }
    std::filesystem::create_directories(model.parent_path());
    // Written beside its place and renamed, so tests running at once never see half a file.
    const auto partial = model.string() + ".part" + std::to_string(::getpid());
    std::string command = std::string(VOXLET_MAKE_WHISPER_MODEL) + " --shape " + shape +
                          " --vocabulary " + quoted(vocabulary) + " --output '" + partial + "'";
    if (std::system(command.c_str()) != 0) {
        std::filesystem::remove(partial);
        return {};
    }
    std::filesystem::rename(partial, model);
    return model;
}

std::string spoken(const std::string& sentence) {
    ScratchFolder folder;
    auto wav = folder.path() / "speech.wav";
    auto raw = folder.path() / "speech.raw";
    std::string command = "flite -voice slt -t '" + sentence + "' -o " + quoted(wav) + " && sox " +
                          quoted(wav) + " -r 16000 -c 1 -b 16 -e signed -L " + quoted(raw);
    if (std::system(command.c_str()) != 0) {
        return {};
    }
    // The bytes are copied into memory because the folder and both files disappear on return. One
    // second of speech is 16000 * 2 = 32000 bytes.
    std::ifstream in(raw, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace voxlet::service::test
