#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/thread_pool.hpp>

namespace voxlet::app {

// The asynchronous runtime: a small pool of worker threads running coroutines (commands, the
// dictation session, sign-in, timers), and a separate pool for blocking work such as the
// microphone test, so blocking never starves the coroutines.
class Runtime {
public:
    explicit Runtime(std::size_t workers = 2, std::size_t blocking_workers = 2);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    boost::asio::any_io_executor executor() { return m_workers.get_executor(); }
    boost::asio::any_io_executor blocking_executor() { return m_blocking.get_executor(); }

    // Stops taking work and joins the threads.
    void shutdown();

private:
    boost::asio::thread_pool m_workers;
    boost::asio::thread_pool m_blocking;
};

} // namespace voxlet::app
