#pragma once

#include "base/result.h"
#include "dictation/dictation_protocol.h"
#include "dictation/session_context.h"
#include "dictation/session_waiter.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <vector>

namespace voxlet::dictation {

// Records into a buffer while the set-up runs; answers the ready stream and the buffered audio,
// or the sentence that ends the dictation (a capture failure before a cancel before a set-up
// failure).
struct WarmStart {
    ReadyStream ready;
    std::vector<std::uint8_t> buffer;
};
boost::asio::awaitable<Result<WarmStart>> warm_start(SessionContext& context,
                                                     SessionWaiter& waiter);

// The longest warm-start buffer: 120 seconds of audio.
inline constexpr std::uint64_t warm_start_buffer_limit = 3'840'000;

} // namespace voxlet::dictation
