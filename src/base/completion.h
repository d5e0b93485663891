#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace voxlet {

// Something that happens once, which another thread can wait for with a limit.
class Completion {
public:
    void complete() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
    }

    // True when it happened within `limit`.
    template <typename Rep, typename Period>
    bool wait_for(std::chrono::duration<Rep, Period> limit) const {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [this] { return m_done; });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_done = false;
};

} // namespace voxlet
