#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/thread_pool.hpp>

#include <memory>

namespace voxlet::app {

// The asynchronous runtime: worker threads running coroutines (commands, the dictation session,
// sign-in, timers), and a separate pool for every call that can block (typing, a clipboard
// hand-over, the credential store, the microphone test, starting a browser), so blocking never
// starves the coroutines. One worker is enough once nothing blocks on it, and it serves a
// dictation's audio without handing each wake-up from one thread to another.
class Runtime {
public:
    explicit Runtime(std::size_t workers = 1, std::size_t blocking_workers = 2);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    Runtime(Runtime&&) = delete;
    Runtime& operator=(Runtime&&) = delete;

    boost::asio::any_io_executor executor();
    boost::asio::any_io_executor blocking_executor() { return m_blocking.get_executor(); }

    // Stops taking work, joins the threads and destroys every task that has not finished, so no
    // part of a task (a lock guard, a timer, a socket) runs after the application it uses is gone.
    // Call it before the application handle is destroyed; the contexts themselves live on until
    // the runtime goes, for the locks and queues of the state that were made on them.
    void shutdown();

private:
    // The workers' context and threads (see runtime.cpp), which can stop, join and drop their
    // unfinished work in separate steps.
    class Workers;
    class Pool : public boost::asio::thread_pool {
    public:
        using boost::asio::thread_pool::thread_pool;
        void drop_unfinished() { execution_context::shutdown(); }
    };

    std::unique_ptr<Workers> m_workers;
    Pool m_blocking;
    bool m_stopped = false;
};

} // namespace voxlet::app
