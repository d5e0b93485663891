/*
 * Adapts the whisper recogniser to the Transcriber interface: silent audio is answered without a
 * decode, other audio is converted to samples and decoded, and a decoding failure leaves as an
 * exception. The factory loads the model first and returns the load error if that fails.
 */
#include "whisper_transcriber.h"

#include "whisper_recogniser.h"

#include <iostream>
#include <stdexcept>

namespace voxlet::service {

namespace {

class WhisperTranscriber final : public Transcriber {
public:
    explicit WhisperTranscriber(std::unique_ptr<WhisperRecogniser> recogniser)
        : m_recogniser(std::move(recogniser)) {}

    Transcript transcribe(std::string_view audio, std::string_view language) override {
        // Whisper can invent words for a quiet recording, so silence is answered here as no
        // speech.
        if (is_silent(audio)) {
            return {};
        }
        // The converted samples are a temporary that lives until decode returns; the result holds
        // its own text.
        auto decoded =
            m_recogniser->decode(samples_of_pcm16(audio), language.empty() ? "auto" : language);
        if (!decoded) {
            throw std::runtime_error(decoded.error().text);
        }
        return {!decoded->text.empty(), decoded->text};
    }

    std::optional<Sentence> refuse_language(std::string_view language) const override {
        return m_recogniser->refuse_language(language);
    }

private:
    std::unique_ptr<WhisperRecogniser> m_recogniser;
};

} // namespace

// Must keep the same rule as WhisperRecogniser::load, since create_transcriber reports this number
// as the one in use.
int whisper_threads(int requested) {
    return requested > 0 ? requested : default_whisper_threads();
}

Result<std::unique_ptr<Transcriber>> create_whisper_transcriber(const std::filesystem::path& model,
                                                                int threads) {
    auto recogniser = WhisperRecogniser::load(model, threads);
    if (!recogniser) {
        return recogniser.error();
    }
    std::cerr << "voxlet-local-service: whisper model " << model.string() << " loaded, "
              << (*recogniser)->threads() << " decoding threads\n";
    return std::unique_ptr<Transcriber>(
        std::make_unique<WhisperTranscriber>(std::move(*recogniser)));
}

} // namespace voxlet::service
