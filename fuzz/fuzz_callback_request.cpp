// What the sign-in listener reads from a connection: any bytes a local program sends.
#include "auth/callback_request.h"
#include "fuzz_input.h"

using namespace voxlet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto request = fuzz::as_text(data, size);
    const auth::CallbackExpectations expected{"127.0.0.1:4711", "S7ate", "https://127.0.0.1:9443"};
    const auto verdict = auth::judge_callback_request(request, expected);
    using Kind = auth::CallbackVerdict::Kind;
    if (verdict.kind == Kind::Code) {
        fuzz::require(!verdict.code.empty(), "an accepted callback carries a code");
        fuzz::require(request.find("S7ate") != std::string_view::npos,
                      "an accepted callback names the state");
    } else {
        fuzz::require(verdict.code.empty(), "only an accepted callback carries a code");
    }
    // What the pages show of the request is valid UTF-8, and already valid text stays as it is.
    const auto shown = auth::to_valid_utf8(request);
    fuzz::require(auth::to_valid_utf8(shown) == shown, "valid UTF-8 is kept unchanged");
    return 0;
}
