/*
 * Recycles byte buffers between threads by passing place numbers between two lock-free stacks:
 * popping a number gives a thread sole use of that slot until it pushes the number onto the other
 * stack.
 */
#include "audio/chunk_pool.h"

#include <utility>

namespace voxlet::audio {

ChunkPool::ChunkPool(std::size_t places) : m_buffers(places), m_filled(places), m_free(places) {
    for (std::size_t place = 0; place < places; ++place) {
        (void)m_free.bounded_push(static_cast<std::uint32_t>(place));
    }
}

std::vector<std::uint8_t> ChunkPool::take() {
    std::uint32_t place = 0;
    if (!m_filled.pop(place)) {
        std::vector<std::uint8_t> fresh;
        fresh.reserve(chunk_capacity);
        return fresh;
    }
    auto buffer = std::exchange(m_buffers[place], {});
    (void)m_free.bounded_push(place);
    return buffer;
}

void ChunkPool::give_back(std::vector<std::uint8_t> buffer) {
    std::uint32_t place = 0;
    // Capacity is tested first, so a buffer too small to reuse takes up no place.
    if (buffer.capacity() < chunk_capacity || !m_free.pop(place)) {
        return;
    }
    buffer.clear();
    m_buffers[place] = std::move(buffer);
    (void)m_filled.bounded_push(place);
}

} // namespace voxlet::audio
