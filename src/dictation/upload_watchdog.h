#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace voxlet::dictation {

// Bounds every audio write of a stream to `limit` with one timer for the whole upload: a write
// that is still going when its time is up has the connection closed under it, which ends the
// write with an error. A timer per frame would cost the streaming path several system calls and
// a thread hand-over every 20 ms for a limit that is almost never reached.
//
// Used on one strand: the writes, the timer and the destructor never run at once. `close` runs at
// most once, never after the watchdog is gone.
class UploadWatchdog {
public:
    UploadWatchdog(const boost::asio::any_io_executor& executor, std::chrono::milliseconds limit,
                   std::function<void()> close);
    ~UploadWatchdog();
    UploadWatchdog(const UploadWatchdog&) = delete;
    UploadWatchdog& operator=(const UploadWatchdog&) = delete;

    void write_started();
    void write_finished();
    // True once a write ran out of time and the connection was closed.
    bool fired() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace voxlet::dictation
