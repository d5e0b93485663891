// GCC 12 at -O2 warns that the moved-from variant inside the channel's message "may be used
// uninitialized"; it is initialised on every path, so the warning is silenced for this file, which
// holds every send into the queue.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "audio/capture_event.h"

#include "audio/chunk_pool.h"

#include <thread>

namespace voxlet::audio {

namespace capture {

Chunk::Chunk(std::vector<std::uint8_t> audio, std::shared_ptr<ChunkPool> pool)
    : bytes(std::move(audio)), m_pool(std::move(pool)) {}

Chunk::Chunk(const Chunk& other) : bytes(other.bytes) {}

Chunk& Chunk::operator=(const Chunk& other) {
    if (this != &other) {
        give_back();
        bytes = other.bytes;
    }
    return *this;
}

Chunk::Chunk(Chunk&& other) noexcept
    : bytes(std::move(other.bytes)), m_pool(std::move(other.m_pool)) {}

Chunk& Chunk::operator=(Chunk&& other) noexcept {
    if (this != &other) {
        give_back();
        bytes = std::move(other.bytes);
        m_pool = std::move(other.m_pool);
    }
    return *this;
}

Chunk::~Chunk() {
    give_back();
}

void Chunk::give_back() {
    if (m_pool) {
        m_pool->give_back(std::move(bytes));
        m_pool.reset();
    }
    bytes = {};
}

} // namespace capture

std::shared_ptr<CaptureQueue> make_capture_queue(const boost::asio::any_io_executor& executor) {
    return std::make_shared<CaptureQueue>(executor, capture_queue_capacity);
}

bool try_send(CaptureQueue& queue, CaptureEvent event) {
    return queue.try_send(boost::system::error_code{}, std::move(event));
}

void send_blocking(CaptureQueue& queue, CaptureEvent event) {
    // Polls instead of awaiting a send completion: a completion runs on the session's executor,
    // which may never run again once the program is quitting, so a capture thread waiting for it
    // could never be joined. The queue is full only while the session falls behind.
    while (queue.is_open()) {
        if (queue.try_send(boost::system::error_code{}, event)) {
            return;
        }
        std::this_thread::sleep_for(full_queue_retry);
    }
}

std::optional<CaptureEvent> try_receive(CaptureQueue& queue) {
    std::optional<CaptureEvent> received;
    queue.try_receive([&](boost::system::error_code error, CaptureEvent event) {
        if (!error) {
            received = std::move(event);
        }
    });
    return received;
}

} // namespace voxlet::audio
