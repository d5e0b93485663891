#pragma once

#include "sentence.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace voxlet::service {

// What a transcriber heard in one dictation's audio (16 kHz mono signed 16-bit little-endian).
struct Transcript {
    bool speech = false;
    std::string text;
};

class Transcriber {
public:
    virtual ~Transcriber() = default;
    // Called on one worker thread at a time; may take a while for long audio. `language` is the
    // create request's: "auto" or a code this transcriber did not refuse.
    virtual Transcript transcribe(std::string_view audio, std::string_view language) = 0;
    // The sentence for a `language` this transcriber cannot honour, told to the client when it
    // creates the dictation; nothing when it can (a transcriber of one language ignores it).
    virtual std::optional<Sentence> refuse_language(std::string_view) const { return {}; }
};

// What the command line asks for.
struct TranscriberOptions {
    std::string name; // "whisper", "pocketsphinx", "digest", "fixed:TEXT"; empty: the best
    std::filesystem::path model;     // a whisper model file; empty: the default one in the cache
    std::filesystem::path model_dir; // where fetched models live
    int threads = 0;                 // whisper's decoding threads; 0: fitted to the machine
};

struct ChosenTranscriber {
    std::unique_ptr<Transcriber> transcriber;
    std::string name;   // "whisper", "pocketsphinx", "digest" or "fixed"
    std::string notice; // why whisper is not used, when it was wanted; else empty
    int threads = 0;    // whisper's decoding threads
};

// The whisper model that offline dictation uses unless told otherwise, by its name in whisper.cpp's
// model repository (file ggml-NAME.bin).
inline constexpr std::string_view default_whisper_model = "base";

// True when the audio holds nothing a person could have said: no samples, or only near silence.
bool is_silent(std::string_view audio);

// Builds the transcriber named on the command line. Whisper (also the choice of an empty name)
// falls back to pocketsphinx, and then to the digest, when its model is missing or broken; the
// notice says so in a sentence that names the command that fetches the model.
Result<ChosenTranscriber> create_transcriber(const TranscriberOptions& options);

} // namespace voxlet::service
