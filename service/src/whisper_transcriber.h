#pragma once

#include "transcriber.h"

namespace voxlet::service {

// Offline speech recognition in whisper's languages with one whisper model file; the sentence
// says what is wrong with the file when it cannot be used. threads 0: fitted to the machine.
Result<std::unique_ptr<Transcriber>> create_whisper_transcriber(const std::filesystem::path& model,
                                                                int threads);

// The decoding threads whisper uses when asked for `requested` (0: fitted to the machine).
int whisper_threads(int requested);

} // namespace voxlet::service
