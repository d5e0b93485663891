/*
 * Declares the settings main starts from and the parser that fills them.
 */
#pragma once

#include "sentence.h"
#include "transcriber.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace voxlet::service {

struct Options {
    // With 0 the system picks a free port, which main reads back from the socket.
    std::uint16_t port = 0;
    std::filesystem::path data_dir;
    TranscriberOptions transcription; // an empty name: the best one available
    bool auto_approve = false;
};

inline constexpr const char* usage =
    "Usage: voxlet-local-service [--port N] [--data-dir DIR] "
    "[--transcriber whisper|pocketsphinx|digest|fixed:TEXT] [--model FILE] [--threads N] "
    "[--auto-approve]\n";

Result<Options> parse_options(int argc, char** argv);

} // namespace voxlet::service
