#pragma once

#include "audio/capture_event.h"

#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace voxlet::testing {

using namespace std::chrono_literals;

// "Started", "Chunk", "Level", "Failed: <sentence>" or "Stopped", for comparing message sequences.
inline std::string describe(const audio::CaptureEvent& event) {
    struct Describe {
        std::string operator()(const audio::capture::Started&) const { return "Started"; }
        std::string operator()(const audio::capture::Chunk&) const { return "Chunk"; }
        std::string operator()(const audio::capture::Level&) const { return "Level"; }
        std::string operator()(const audio::capture::Failed& failed) const {
            return "Failed: " + failed.sentence.text();
        }
        std::string operator()(const audio::capture::Stopped&) const { return "Stopped"; }
    };
    return std::visit(Describe{}, event);
}

// A capture queue served by a thread of its own, the stop flag, and ways to read what arrives.
struct CaptureQueueHarness {
    CaptureQueueHarness() = default;
    ~CaptureQueueHarness() {
        queue->close();
        pool.join();
    }

    // The next message, or none when nothing arrived within `limit`.
    std::optional<audio::CaptureEvent> next(std::chrono::milliseconds limit = 5s) {
        auto received = queue->async_receive(boost::asio::use_future);
        if (received.wait_for(limit) != std::future_status::ready) {
            return std::nullopt;
        }
        return received.get();
    }

    // Every message up to and including `Stopped` (or until nothing arrives for `limit`).
    std::vector<audio::CaptureEvent> until_stopped(std::chrono::milliseconds limit = 5s) {
        std::vector<audio::CaptureEvent> events;
        while (auto event = next(limit)) {
            events.push_back(std::move(*event));
            if (std::holds_alternative<audio::capture::Stopped>(events.back())) {
                break;
            }
        }
        return events;
    }

    // The messages except Chunk and Level, described.
    std::vector<std::string> control_messages(const std::vector<audio::CaptureEvent>& events) {
        std::vector<std::string> out;
        for (const auto& event : events) {
            if (!std::holds_alternative<audio::capture::Chunk>(event) &&
                !std::holds_alternative<audio::capture::Level>(event)) {
                out.push_back(describe(event));
            }
        }
        return out;
    }

    boost::asio::thread_pool pool{1};
    std::shared_ptr<audio::CaptureQueue> queue = audio::make_capture_queue(pool.get_executor());
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};

} // namespace voxlet::testing
