/*
 * Recognises English speech with pocketsphinx, using model files at a fixed system path. Creation
 * only checks that those files exist; the first audio that is not silent loads the decoder, which
 * later calls reuse until the destructor frees it.
 */
#include "pocketsphinx_transcriber.h"

#include <cstdint>
#include <filesystem>
#include <pocketsphinx.h>
#include <vector>

namespace voxlet::service {

namespace {

const std::filesystem::path model_dir = "/usr/share/pocketsphinx/model/en-us";

struct ModelFiles {
    std::string acoustic = (model_dir / "en-us").string();
    std::string language = (model_dir / "en-us.lm.bin").string();
    std::string dictionary = (model_dir / "cmudict-en-us.dict").string();
};

class PocketsphinxTranscriber final : public Transcriber {
public:
    ~PocketsphinxTranscriber() override {
        if (m_decoder) {
            ps_free(m_decoder);
        }
    }

    Transcript transcribe(std::string_view audio, std::string_view) override {
        // Silence is tested first, so silent audio never triggers loading the model.
        if (is_silent(audio) || !load()) {
            return {};
        }
        // Two bytes make one sample, and an odd last byte is dropped: 5 bytes give 2 samples.
        std::vector<int16> samples(audio.size() / 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            auto low = static_cast<std::uint8_t>(audio[2 * i]);
            auto high = static_cast<std::uint8_t>(audio[2 * i + 1]);
            // Samples arrive low byte first: 0x34 0x12 becomes 0x1234, and 0xFF 0xFF becomes -1.
            // The casts to uint8_t keep a negative char from spreading its sign into the other
            // byte.
            samples[i] = static_cast<int16>(static_cast<std::uint16_t>(low | (high << 8)));
        }
        if (ps_start_utt(m_decoder) < 0) {
            return {};
        }
        // FALSE keeps the search on, and TRUE says this block is the whole utterance.
        ps_process_raw(m_decoder, samples.data(), samples.size(), FALSE, TRUE);
        ps_end_utt(m_decoder);
        int32 score = 0;
        const char* hypothesis = ps_get_hyp(m_decoder, &score);
        // The hypothesis is null when nothing was recognised, and its memory belongs to the
        // decoder, so the text is copied.
        std::string text = hypothesis ? hypothesis : "";
        return {!text.empty(), text};
    }

private:
    // After a failure m_decoder stays null, so the next call tries again.
    bool load() {
        if (m_decoder) {
            return true;
        }
        ModelFiles files;
        cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", files.acoustic.c_str(),
                                       "-lm", files.language.c_str(), "-dict",
                                       files.dictionary.c_str(), "-logfn", "/dev/null", nullptr);
        if (!config) {
            return false;
        }
        m_decoder = ps_init(config);
        // The decoder holds its own reference to the config, so ours is released whether or not
        // ps_init succeeded.
        cmd_ln_free_r(config);
        return m_decoder != nullptr;
    }

    ps_decoder_t* m_decoder = nullptr;
};

} // namespace

bool pocketsphinx_available() {
    ModelFiles files;
    std::error_code error;
    return std::filesystem::is_directory(files.acoustic, error) &&
           std::filesystem::is_regular_file(files.language, error) &&
           std::filesystem::is_regular_file(files.dictionary, error);
}

Result<std::unique_ptr<Transcriber>> create_pocketsphinx_transcriber() {
    if (!pocketsphinx_available()) {
        return Sentence{"The pocketsphinx English model is not installed."};
    }
    return std::unique_ptr<Transcriber>(std::make_unique<PocketsphinxTranscriber>());
}

} // namespace voxlet::service
