#include "transcriber.h"

#include "pocketsphinx_transcriber.h"
#include "whisper_transcriber.h"

#include <boost/crc.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace voxlet::service {

namespace {

// Samples below this magnitude (about -42 dBFS) are treated as a quiet room, not as speech.
constexpr int silence_threshold = 256;

// Answers the same text for any audio, even none, and always reports speech, so the result does
// not depend on a recogniser.
class FixedTranscriber final : public Transcriber {
public:
    explicit FixedTranscriber(std::string text) : m_text(std::move(text)) {}
    Transcript transcribe(std::string_view, std::string_view) override { return {true, m_text}; }

private:
    std::string m_text;
};

// Reports exactly which bytes arrived, so tests can prove that no audio was lost, duplicated or
// reordered on the way.
class DigestTranscriber final : public Transcriber {
public:
    Transcript transcribe(std::string_view audio, std::string_view) override {
        boost::crc_32_type crc;
        crc.process_bytes(audio.data(), audio.size());
        // The longest line takes 41 characters with a 20-digit size, so 64 bytes leave room for it
        // and its terminator.
        char text[64];
        std::snprintf(text, sizeof text, "bytes=%zu crc32=%08x", audio.size(),
                      static_cast<unsigned>(crc.checksum()));
        return {true, text};
    }
};

} // namespace

bool is_silent(std::string_view audio) {
    // Stepping by whole samples leaves out an odd last byte, and audio of fewer than two bytes
    // counts as silent.
    for (std::size_t i = 0; i + 1 < audio.size(); i += 2) {
        auto low = static_cast<std::uint8_t>(audio[i]);
        auto high = static_cast<std::uint8_t>(audio[i + 1]);
        // The high byte carries the sign: the bytes 00 FF join to 0xFF00, which is -256 and just
        // loud enough to end the search.
        auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
        if (std::abs(static_cast<int>(sample)) >= silence_threshold) {
            return false;
        }
    }
    return true;
}

Result<ChosenTranscriber> create_transcriber(const TranscriberOptions& options) {
    const std::string& name = options.name;
    if (name.empty() || name == "whisper") {
        std::filesystem::path model = options.model;
        if (model.empty()) {
            model = options.model_dir / ("ggml-" + std::string(default_whisper_model) + ".bin");
        }
        auto whisper = create_whisper_transcriber(model, options.threads);
        if (whisper) {
            return ChosenTranscriber{std::move(*whisper), "whisper", "",
                                     whisper_threads(options.threads)};
        }
        std::string notice = whisper.error().text;
        if (pocketsphinx_available()) {
            notice += " Dictating English with pocketsphinx";
        } else {
            notice += " Dictating with the digest transcriber (no recogniser is installed)";
        }
        // A file named as whisper.cpp's repository names its models can be fetched again.
        const std::string stem = model.stem().string();
        // Of ggml-base.bin the stem is ggml-base, and dropping its first five characters leaves
        // the name base for the command.
        notice += stem.starts_with("ggml-") && model.extension() == ".bin"
                      ? "; fetch the model with: voxlet-fetch-model " + stem.substr(5) + "."
                      : ".";
        auto fallback = pocketsphinx_available()
                            ? create_pocketsphinx_transcriber()
                            : Result<std::unique_ptr<Transcriber>>(std::unique_ptr<Transcriber>(
                                  std::make_unique<DigestTranscriber>()));
        if (!fallback) {
            return fallback.error();
        }
        return ChosenTranscriber{std::move(*fallback),
                                 pocketsphinx_available() ? "pocketsphinx" : "digest", notice};
    }
    if (name == "pocketsphinx") {
        auto pocketsphinx = create_pocketsphinx_transcriber();
        if (!pocketsphinx) {
            return pocketsphinx.error();
        }
        return ChosenTranscriber{std::move(*pocketsphinx), "pocketsphinx", ""};
    }
    if (name == "digest") {
        return ChosenTranscriber{std::make_unique<DigestTranscriber>(), "digest", ""};
    }
    constexpr std::string_view fixed_prefix = "fixed:";
    // Everything after the colon is the text, so "fixed:" alone gives an empty transcript that
    // still counts as speech.
    if (name.starts_with(fixed_prefix)) {
        return ChosenTranscriber{
            std::make_unique<FixedTranscriber>(name.substr(fixed_prefix.size())), "fixed", ""};
    }
    return Sentence{"The transcriber must be whisper, pocketsphinx, digest or fixed:TEXT."};
}

} // namespace voxlet::service
