#pragma once

#include "transcriber.h"

namespace voxlet::service {

// True when the service was built with pocketsphinx and its English model is installed.
bool pocketsphinx_available();

// Offline English speech recognition. The model is loaded on the first dictation, so the
// service starts at once.
Result<std::unique_ptr<Transcriber>> create_pocketsphinx_transcriber();

} // namespace voxlet::service
