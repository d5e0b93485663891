#pragma once

#include "sentence.h"

#include <memory>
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
    // Called on one worker thread at a time; may take a while for long audio.
    virtual Transcript transcribe(std::string_view audio) = 0;
};

// True when the audio holds nothing a person could have said: no samples, or only near silence.
bool is_silent(std::string_view audio);

// Builds the transcriber named on the command line: "pocketsphinx", "digest" or "fixed:TEXT";
// an empty name picks pocketsphinx when it is available and the digest otherwise.
Result<std::unique_ptr<Transcriber>> create_transcriber(std::string_view name);

} // namespace voxlet::service
