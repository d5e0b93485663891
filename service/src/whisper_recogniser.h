#pragma once

#include "sentence.h"
#include "whisper_model_file.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct whisper_context;

namespace voxlet::service {

// What one decode produced: the text of the segments that hold speech, every token the
// decoder chose (special tokens included, in order), and the settings it ran with.
struct WhisperDecoded {
    std::string text;
    std::vector<int> tokens;
    std::string language; // the code used: the one asked for, or the one detected
    int audio_context = 0;
    int threads = 0;
};

struct WhisperContextDeleter {
    void operator()(whisper_context* context) const;
};

// whisper.cpp with one model, loaded once and used by one thread at a time.
class WhisperRecogniser {
public:
    // threads 0: fitted to the machine.
    static Result<std::unique_ptr<WhisperRecogniser>> load(const std::filesystem::path& model,
                                                           int threads);

    // The sentence for a language code this model cannot transcribe; nothing when it can
    // ("auto" lets whisper detect the language).
    std::optional<Sentence> refuse_language(std::string_view language) const;

    // Decodes 16 kHz mono samples in [-1, 1] greedily, without timestamps.
    Result<WhisperDecoded> decode(std::span<const float> samples, std::string_view language);

    // A token's bytes as the vocabulary holds them (a part of a character for some).
    std::string token_text(int token) const;

    int threads() const { return m_threads; }
    const WhisperModelShape& shape() const { return m_shape; }

    // The encoder reads this many 20 ms frames of a 30 s window: enough for the audio and a
    // margin, instead of the whole window, which makes a short dictation several times faster.
    static int audio_context_for(std::size_t samples);

private:
    WhisperRecogniser(std::unique_ptr<whisper_context, WhisperContextDeleter> context,
                      WhisperModelShape shape, int threads)
        : m_context(std::move(context)), m_shape(shape), m_threads(threads) {}

    std::unique_ptr<whisper_context, WhisperContextDeleter> m_context;
    WhisperModelShape m_shape;
    int m_threads;
};

// Upload audio (signed 16-bit little-endian) as whisper's samples in [-1, 1), scaled the way
// whisper.cpp's own programs read a 16-bit file.
std::vector<float> samples_of_pcm16(std::string_view audio);

// whisper's tokens are pieces of UTF-8, and a decode can stop or wander between the pieces of one
// character; every byte that is not part of a whole, valid character becomes U+FFFD, so a
// transcript is always valid text.
std::string valid_utf8(std::string_view text);

// The default number of decoding threads: every core, up to eight (more gain little).
int default_whisper_threads();

} // namespace voxlet::service
