#include "app/runtime.h"

namespace voxlet::app {

Runtime::Runtime(std::size_t workers, std::size_t blocking_workers)
    : m_workers(workers), m_blocking(blocking_workers) {}

Runtime::~Runtime() {
    shutdown();
}

void Runtime::shutdown() {
    // Both pools stop and join before either drops its tasks: a blocking task that ends late hands
    // its result to the workers' queue, which must not be torn down while it does.
    m_workers.stop();
    m_blocking.stop();
    m_workers.join();
    m_blocking.join();
    m_workers.stop_and_drop();
    m_blocking.stop_and_drop();
}

} // namespace voxlet::app
