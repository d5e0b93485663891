#pragma once

#include <mutex>
#include <utility>

namespace voxlet {

// A value behind its own lock. The lock is held only for a copy, a replacement or a short edit,
// never across a wait.
template <typename T> class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : m_value(std::move(value)) {}

    T get() const {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void set(T value) {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }
    T exchange(T value) {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_value, std::move(value));
    }
    // Runs `edit` with the lock held and returns what it returns.
    template <typename F> auto with(F&& edit) {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(edit)(m_value);
    }
    template <typename F> auto with(F&& edit) const {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(edit)(m_value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

} // namespace voxlet
