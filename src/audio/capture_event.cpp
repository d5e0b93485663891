#include "audio/capture_event.h"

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

} // namespace voxlet::audio
