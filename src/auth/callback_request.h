#pragma once

#include <string>
#include <string_view>

namespace voxlet::auth {

// What a callback must carry to be the answer to this sign-in.
struct CallbackExpectations {
    std::string listener_address; // "127.0.0.1:" and the port, as the Host line must name it
    std::string state;
    std::string issuer; // the API base URL, exactly
};

// What the listener does with one request.
struct CallbackVerdict {
    enum class Kind {
        Close,     // not a request for us: close without an answer
        Refuse,    // answer with the refusal and keep waiting
        Cancelled, // the user cancelled in the browser: show the cancelled page
        Code,      // the authorization code arrived: show the connected page
    };
    Kind kind = Kind::Close;
    std::string code; // with Code
};

// Judges the bytes a connection sent (one read, shorter than the listener's buffer).
CallbackVerdict judge_callback_request(std::string_view request,
                                       const CallbackExpectations& expected);

// `bytes` as valid UTF-8: every byte that does not belong to a well-formed character becomes
// U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

} // namespace voxlet::auth
