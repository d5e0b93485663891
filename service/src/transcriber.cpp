/*
 * Chooses the speech-to-text engine by name and supplies two engines that recognise nothing: one
 * returns a fixed text, the other the length and checksum of the audio. Both report speech for any
 * input, even an empty one, and neither consults is_silent.
 */
#include "transcriber.h"

#include "pocketsphinx_transcriber.h"

#include <boost/crc.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace voxlet::service {

namespace {

// Samples below this magnitude (about -42 dBFS) are treated as a quiet room, not as speech.
constexpr int silence_threshold = 256;

class FixedTranscriber final : public Transcriber {
public:
    explicit FixedTranscriber(std::string text) : m_text(std::move(text)) {}
    Transcript transcribe(std::string_view) override { return {true, m_text}; }

private:
    std::string m_text;
};

// Reports exactly which bytes arrived, so tests can prove that no audio was lost, duplicated or
// reordered on the way.
class DigestTranscriber final : public Transcriber {
public:
    Transcript transcribe(std::string_view audio) override {
        // A new CRC for each call keeps dictations independent of each other. The longest text is
        // 6 + 20 + 7 + 8 = 41 characters, which fits the buffer.
        boost::crc_32_type crc;
        crc.process_bytes(audio.data(), audio.size());
        char text[64];
        std::snprintf(text, sizeof text, "bytes=%zu crc32=%08x", audio.size(),
                      static_cast<unsigned>(crc.checksum()));
        return {true, text};
    }
};

} // namespace

bool is_silent(std::string_view audio) {
    for (std::size_t i = 0; i + 1 < audio.size(); i += 2) {
        // The bytes go through uint8_t because a signed char would spread its sign into the other
        // byte. 00 01 gives 256 and counts as sound, FF 00 gives 255 and does not. An odd last
        // byte is skipped.
        auto low = static_cast<std::uint8_t>(audio[i]);
        auto high = static_cast<std::uint8_t>(audio[i + 1]);
        auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
        if (std::abs(static_cast<int>(sample)) >= silence_threshold) {
            return false;
        }
    }
    return true;
}

Result<std::unique_ptr<Transcriber>> create_transcriber(std::string_view name) {
    if (name.empty()) {
        // Availability is checked only for an empty name. Once pocketsphinx is chosen, a failure
        // to create it is returned as it is, with no fallback to the digest.
        if (pocketsphinx_available()) {
            return create_pocketsphinx_transcriber();
        }
        return std::unique_ptr<Transcriber>(std::make_unique<DigestTranscriber>());
    }
    if (name == "pocketsphinx") {
        return create_pocketsphinx_transcriber();
    }
    if (name == "digest") {
        return std::unique_ptr<Transcriber>(std::make_unique<DigestTranscriber>());
    }
    constexpr std::string_view fixed_prefix = "fixed:";
    // "fixed:" with nothing after it is accepted and gives an empty text.
    if (name.starts_with(fixed_prefix)) {
        return std::unique_ptr<Transcriber>(
            std::make_unique<FixedTranscriber>(std::string(name.substr(fixed_prefix.size()))));
    }
    return Sentence{"The transcriber must be pocketsphinx, digest or fixed:TEXT."};
}

} // namespace voxlet::service
