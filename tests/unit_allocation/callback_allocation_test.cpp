// The audio callback runs on the audio library's real-time thread, where an allocation can stall
// the whole audio path. This binary replaces the global operator new to count the allocations made
// while a callback runs on the test's thread; no other test shares the replacement.

#include "audio/capture_callback.h"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

thread_local bool counting = false;
std::atomic<std::size_t> counted{0};

void* allocate(std::size_t size, std::size_t alignment) {
    if (counting) {
        counted.fetch_add(1);
    }
    size = size == 0 ? 1 : size;
    void* memory =
        alignment > alignof(std::max_align_t)
            ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
            : std::malloc(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}

namespace voxlet::audio {
namespace {

// 20 ms of 48 kHz mono, as a microphone delivers it.
const std::vector<std::byte>& device_buffer() {
    static const std::vector<std::byte> bytes = [] {
        std::vector<float> samples(960, 0.25f);
        std::vector<std::byte> out(samples.size() * sizeof(float));
        std::memcpy(out.data(), samples.data(), out.size());
        return out;
    }();
    return bytes;
}

struct CallbackAllocations : ::testing::Test {
    // One callback on this thread; the allocations it made.
    std::size_t run_callback() {
        counting = true;
        const auto before = counted.load();
        callback({platform::SampleFormat::F32, device_buffer()});
        const auto made = counted.load() - before;
        counting = false;
        return made;
    }
    // Takes every waiting message off the queue, as the session does, dropping the chunks.
    std::size_t drain_chunks() {
        std::size_t chunks = 0;
        while (auto event = try_receive(*queue)) {
            chunks += std::holds_alternative<capture::Chunk>(*event) ? 1 : 0;
        }
        return chunks;
    }

    boost::asio::io_context io;
    std::shared_ptr<CaptureQueue> queue = make_capture_queue(io.get_executor());
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> fell_behind = std::make_shared<std::atomic<bool>>(false);
    CaptureCallback callback{platform::StreamConfig{48000, 1, platform::SampleFormat::F32}, stop,
                             queue, fell_behind};
};

TEST_F(CallbackAllocations, AfterWarmUpTheCallbackAllocatesNothing) {
    // The session takes each chunk at once, or lets `lag` of them pile up before taking them.
    const auto run = [this](int callbacks, int lag, std::size_t& allocations) {
        std::size_t chunks = 0;
        for (int i = 1; i <= callbacks; ++i) {
            allocations += run_callback();
            if (i % lag == 0) {
                chunks += drain_chunks();
            }
        }
        return chunks + drain_chunks();
    };
    // The warm-up fills the pool with as many buffers as the session keeps waiting at once.
    std::size_t warm_up = 0;
    (void)run(20, 7, warm_up);
    EXPECT_GT(warm_up, 0u) << "the counter sees the callback's allocations";

    std::size_t allocations = 0;
    EXPECT_EQ(run(500, 1, allocations), 500u) << "every callback still queues its audio";
    EXPECT_EQ(run(300, 7, allocations), 300u);
    EXPECT_EQ(allocations, 0u);
    EXPECT_FALSE(stop->load());
}

TEST_F(CallbackAllocations, ASessionAWholeQueueBehindStillFailsTheRun) {
    for (int i = 0; i < 10; ++i) {
        (void)run_callback();
        drain_chunks();
    }
    // The session stops taking messages: the callback fills the queue, then fails the run.
    std::size_t callbacks = 0;
    while (!stop->load() && callbacks < 2 * capture_queue_capacity) {
        (void)run_callback();
        ++callbacks;
    }
    EXPECT_TRUE(stop->load());
    EXPECT_TRUE(fell_behind->load());
    std::size_t waiting = 0;
    while (try_receive(*queue)) {
        ++waiting;
    }
    EXPECT_EQ(waiting, capture_queue_capacity);
    // A stopped run queues nothing more.
    (void)run_callback();
    EXPECT_FALSE(try_receive(*queue).has_value());
}

} // namespace
} // namespace voxlet::audio
