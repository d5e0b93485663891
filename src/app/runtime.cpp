#include "app/runtime.h"

namespace voxlet::app {

Runtime::Runtime(std::size_t workers, std::size_t blocking_workers)
    : m_workers(workers), m_blocking(blocking_workers) {}

Runtime::~Runtime() {
    shutdown();
}

void Runtime::shutdown() {
    m_workers.stop_and_drop();
    m_blocking.stop_and_drop();
}

} // namespace voxlet::app
