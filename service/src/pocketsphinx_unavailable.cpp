#include "pocketsphinx_transcriber.h"

namespace voxlet::service {

// Built when pocketsphinx is not installed: the other transcribers still work.
bool pocketsphinx_available() {
    return false;
}

Result<std::unique_ptr<Transcriber>> create_pocketsphinx_transcriber() {
    return Sentence{"This service was built without pocketsphinx."};
}

} // namespace voxlet::service
