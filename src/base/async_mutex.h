#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace voxlet {

// A mutex that suspends the waiting task instead of blocking its thread, so a lock can be held
// across a network wait (one token refresh at a time) without stalling the runtime's workers.
class AsyncMutex {
public:
    template <typename Executor>
    explicit AsyncMutex(Executor executor) : m_slot(std::move(executor), 1) {}

    boost::asio::awaitable<void> lock() {
        co_await m_slot.async_send(boost::system::error_code{}, boost::asio::use_awaitable);
    }
    bool try_lock() { return m_slot.try_send(boost::system::error_code{}); }
    void unlock() {
        m_slot.try_receive([](boost::system::error_code) {});
    }

private:
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> m_slot;
};

// Releases an AsyncMutex when the scope ends.
class AsyncLockGuard {
public:
    explicit AsyncLockGuard(AsyncMutex& mutex) : m_mutex(&mutex) {}
    AsyncLockGuard(const AsyncLockGuard&) = delete;
    AsyncLockGuard& operator=(const AsyncLockGuard&) = delete;
    AsyncLockGuard(AsyncLockGuard&& other) noexcept : m_mutex(other.m_mutex) {
        other.m_mutex = nullptr;
    }
    ~AsyncLockGuard() {
        if (m_mutex != nullptr) {
            m_mutex->unlock();
        }
    }

private:
    AsyncMutex* m_mutex;
};

} // namespace voxlet
