#include "app/runtime.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <thread>
#include <vector>

namespace voxlet::app {

#if defined(_WIN32)
// A thread pool: on Windows an io_context's shutdown waits until every piece of outstanding work
// has ended, which the tasks a stopped runtime drops never do.
class Runtime::Workers {
public:
    explicit Workers(std::size_t threads) : m_pool(threads) {}
    boost::asio::any_io_executor executor() { return m_pool.get_executor(); }
    void stop() { m_pool.stop(); }
    void join() { m_pool.join(); }
    void drop_unfinished() { m_pool.drop_unfinished(); }

private:
    Pool m_pool;
};
#else
// An io_context run by the worker threads rather than a thread pool: its executor is one tagged
// pointer, so it and a strand over it (a dictation's) fit inside the type-erased executor's own
// storage, and the conversions every asynchronous operation makes between them allocate nothing.
class Runtime::Workers {
public:
    explicit Workers(std::size_t threads)
        : m_loop(static_cast<int>(threads)), m_keep_running(m_loop.get_executor()) {
        m_threads.reserve(threads);
        for (std::size_t i = 0; i < threads; ++i) {
            m_threads.emplace_back([this] { m_loop.run(); });
        }
    }
    ~Workers() {
        stop();
        join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    Workers(Workers&&) = delete;
    Workers& operator=(Workers&&) = delete;

    boost::asio::any_io_executor executor() { return m_loop.get_executor(); }
    void stop() {
        m_keep_running.reset();
        m_loop.stop();
    }
    void join() {
        for (auto& thread : m_threads) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }
    void drop_unfinished() { m_loop.drop_unfinished(); }

private:
    class Loop : public boost::asio::io_context {
    public:
        using boost::asio::io_context::io_context;
        void drop_unfinished() { execution_context::shutdown(); }
    };

    Loop m_loop;
    // The threads wait for work while nothing is queued, until the runtime stops.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_keep_running;
    std::vector<std::thread> m_threads;
};
#endif

Runtime::Runtime(std::size_t workers, std::size_t blocking_workers)
    : m_workers(std::make_unique<Workers>(workers)), m_blocking(blocking_workers) {}

Runtime::~Runtime() {
    shutdown();
}

boost::asio::any_io_executor Runtime::executor() {
    return m_workers->executor();
}

void Runtime::shutdown() {
    if (m_stopped) {
        return;
    }
    m_stopped = true;
    // Both stop and join before either drops its tasks: a blocking task that ends late hands its
    // result to the workers' queue, which must not be torn down while it does.
    m_workers->stop();
    m_blocking.stop();
    m_workers->join();
    m_blocking.join();
    m_workers->drop_unfinished();
    m_blocking.drop_unfinished();
}

} // namespace voxlet::app
