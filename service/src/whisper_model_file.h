#pragma once

#include "sentence.h"

#include <cstdint>
#include <filesystem>

namespace voxlet::service {

// The shape a whisper model file in ggml's format declares.
struct WhisperModelShape {
    std::int32_t vocabulary = 0;
    std::int32_t audio_layers = 0;
    std::int32_t text_layers = 0;
    std::int32_t state = 0;
    bool multilingual() const { return vocabulary >= 51865; }
};

// Walks the whole file (header, mel filters, vocabulary and every tensor's record) without
// loading it, and says in a sentence what is wrong: no file, not a model, or a file cut short,
// as a download that stopped halfway leaves it. whisper.cpp's loader accepts a file cut inside
// its last tensor or right after its vocabulary, and would then decode with weights it never
// read; this check refuses both.
Result<WhisperModelShape> check_whisper_model_file(const std::filesystem::path& path);

} // namespace voxlet::service
