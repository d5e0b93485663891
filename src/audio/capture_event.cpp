// GCC 12 at -O2 warns that the moved-from variant inside the channel's message "may be used
// uninitialized"; it is initialised on every path, so the warning is silenced for this file, which
// holds every send into the queue.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "audio/capture_event.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <future>

namespace voxlet::audio {

std::shared_ptr<CaptureQueue> make_capture_queue(const boost::asio::any_io_executor& executor) {
    return std::make_shared<CaptureQueue>(executor, capture_queue_capacity);
}

bool try_send(CaptureQueue& queue, CaptureEvent event) {
    return queue.try_send(boost::system::error_code{}, std::move(event));
}

void send_blocking(CaptureQueue& queue, CaptureEvent event) {
    if (!queue.is_open()) {
        return;
    }
    if (queue.try_send(boost::system::error_code{}, event)) {
        return;
    }
    // The queue is full: wait until the session takes a message or closes the queue. The
    // completion runs on the queue's executor, so that executor must be running.
    auto accepted = std::make_shared<std::promise<void>>();
    auto done = accepted->get_future();
    queue.async_send(boost::system::error_code{}, std::move(event),
                     [accepted](boost::system::error_code) { accepted->set_value(); });
    done.wait();
}

boost::asio::awaitable<std::optional<CaptureEvent>> receive(CaptureQueue& queue) {
    auto [error, event] =
        co_await queue.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
    if (error) {
        co_return std::nullopt;
    }
    co_return std::move(event);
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
