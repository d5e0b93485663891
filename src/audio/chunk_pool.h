#pragma once

#include <boost/lockfree/policies.hpp>
#include <boost/lockfree/stack.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace voxlet::audio {

inline constexpr std::size_t chunk_capacity = 6400; // 200 ms of upload audio

// The upload buffers of one capture run. The audio callback takes a buffer for each chunk it
// queues, and the chunk gives it back once the session has dropped it, so after the first few
// chunks the callback reuses buffers instead of allocating on the audio library's real-time
// thread. Taking and giving back never lock and never allocate, except that a pool with no free
// buffer makes a new one (a consumer that keeps its chunks), and one with no free place drops the
// buffer given back.
class ChunkPool {
public:
    // Places for `places` buffers; the buffers themselves are made on first need.
    explicit ChunkPool(std::size_t places);
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;

    // An empty buffer with room for `chunk_capacity` bytes. Only one thread takes at a time.
    std::vector<std::uint8_t> take();
    // Keeps `buffer` for a later take; any thread may give back.
    void give_back(std::vector<std::uint8_t> buffer);

private:
    using Places = boost::lockfree::stack<std::uint32_t, boost::lockfree::fixed_sized<true>>;

    // A place is in exactly one of the two stacks, or held by the one thread moving a buffer in or
    // out of it; the stacks' push and pop order that move against the other thread's.
    std::vector<std::vector<std::uint8_t>> m_buffers;
    Places m_filled; // places that hold a buffer
    Places m_free;   // places that hold none
};

} // namespace voxlet::audio
