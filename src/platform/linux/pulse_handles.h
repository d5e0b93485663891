#pragma once

#include "base/c_handle.h"

#include <pulse/pulseaudio.h>

#include <chrono>

namespace voxlet::platform::pulse {

// Owning handles for libpulse objects, so every path releases what it took.

// A threaded main loop's thread is stopped before the loop is freed.
inline void stop_and_free(pa_threaded_mainloop* mainloop) {
    pa_threaded_mainloop_stop(mainloop);
    pa_threaded_mainloop_free(mainloop);
}
using MainloopHandle = base::CHandle<pa_threaded_mainloop, &stop_and_free>;
using ContextHandle = base::CHandle<pa_context, &pa_context_unref>;
using StreamHandle = base::CHandle<pa_stream, &pa_stream_unref>;
using OperationHandle = base::CHandle<pa_operation, &pa_operation_unref>;
using ProplistHandle = base::CHandle<pa_proplist, &pa_proplist_free>;

// A new reference to `context` (which may be null).
inline ContextHandle share(pa_context* context) {
    return ContextHandle(context != nullptr ? pa_context_ref(context) : nullptr);
}

// A timer on the main loop, removed when the handle goes.
class TimerHandle {
public:
    TimerHandle(pa_threaded_mainloop* mainloop, pa_time_event* event)
        : m_api(pa_threaded_mainloop_get_api(mainloop)), m_event(event) {}
    ~TimerHandle() {
        if (m_event != nullptr) {
            m_api->time_free(m_event);
        }
    }
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;

private:
    pa_mainloop_api* m_api;
    pa_time_event* m_event;
};

// Holds the threaded main loop's lock for a scope.
class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* mainloop) : m_mainloop(mainloop) {
        pa_threaded_mainloop_lock(m_mainloop);
    }
    ~MainloopLock() { pa_threaded_mainloop_unlock(m_mainloop); }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* m_mainloop;
};

// Waits on the locked main loop until `done()` holds or `limit` has passed; true when done. Every
// callback of ours signals the loop, so the condition is checked again after each of them.
template <typename Done>
bool wait_until(pa_threaded_mainloop* mainloop, pa_context* context,
                std::chrono::milliseconds limit, Done done) {
    struct Deadline {
        pa_threaded_mainloop* mainloop = nullptr;
        bool passed = false;
    } deadline{mainloop};
    const auto usec = static_cast<pa_usec_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(limit).count());
    TimerHandle timer(mainloop,
                      pa_context_rttime_new(
                          context, pa_rtclock_now() + usec,
                          [](pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
                              auto* reached = static_cast<Deadline*>(userdata);
                              reached->passed = true;
                              pa_threaded_mainloop_signal(reached->mainloop, 0);
                          },
                          &deadline));
    while (!done()) {
        if (deadline.passed) {
            return false;
        }
        pa_threaded_mainloop_wait(mainloop);
    }
    return true;
}

} // namespace voxlet::platform::pulse
