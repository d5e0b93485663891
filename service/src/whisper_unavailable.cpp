#include "whisper_transcriber.h"

namespace voxlet::service {

// Built when whisper.cpp's source was not there to build: the other transcribers still work.
Result<std::unique_ptr<Transcriber>> create_whisper_transcriber(const std::filesystem::path&, int) {
    return Sentence{"This service was built without whisper."};
}

int whisper_threads(int) {
    return 0;
}

} // namespace voxlet::service
