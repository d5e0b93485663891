#include "audio/capture_run.h"

#include "audio/capture_callback.h"
#include "audio/capture_messages.h"
#include "audio/devices.h"

#include <thread>

namespace voxlet::audio {

namespace {

// A run up to the end of recording; the caller sends the final `Stopped`.
void capture_until_stopped(platform::AudioSystem& audio, CuePlayer& cues,
                           const CaptureRequest& request) {
    auto& stop = *request.stop;
    auto& queue = *request.events;
    auto failed = [&](const char* sentence) {
        send_blocking(queue, capture::Failed{Sentence(sentence)});
    };
    if (stop.load()) {
        return;
    }
    const auto device = select_input_device(audio, request.microphone);
    if (!device) {
        return failed(messages::no_microphone);
    }
    const auto config = audio.default_input_config(*device);
    if (!config) {
        return failed(messages::cannot_open);
    }
    // A rate of zero could never be resampled; it counts as a format the run cannot use.
    if (!is_supported_format(config->format) || config->sample_rate == 0) {
        return failed(messages::unsupported_format);
    }

    auto fell_behind = std::make_shared<std::atomic<bool>>(false);
    auto on_data = [callback = std::make_shared<CaptureCallback>(*config, request.stop,
                                                                 request.events, fell_behind)](
                       const platform::AudioBuffer& buffer) { (*callback)(buffer); };
    auto on_error = [events = request.events](const std::string&) {
        // Whatever went wrong, the user can only check the device; the session decides whether
        // to stop.
        (void)try_send(*events, capture::Failed{Sentence(messages::disconnected)});
    };
    auto stream = audio.open_input(*device, *config, std::move(on_data), std::move(on_error));
    if (!stream) {
        return failed(messages::access_failed);
    }
    if (stop.load()) {
        return; // dropping the stream before it ever started
    }
    if (!(*stream)->start()) {
        stream->reset();
        return failed(messages::cannot_start);
    }
    send_blocking(queue, capture::Started{});
    if (request.cues) {
        cues.play(audio, Cue::Start);
    }
    while (!stop.load()) {
        std::this_thread::sleep_for(stop_poll_interval);
    }
    stream->reset();
    if (request.cues) {
        cues.play(audio, Cue::Stop);
    }
    if (fell_behind->load()) {
        failed(messages::recording_not_submitted);
    }
}

} // namespace

void run_capture(platform::AudioSystem& audio, CuePlayer& cues, const CaptureRequest& request) {
    capture_until_stopped(audio, cues, request);
    send_blocking(*request.events, capture::Stopped{});
}

void start_capture(platform::AudioSystem& audio, std::shared_ptr<CuePlayer> cues,
                   CaptureThreads& threads, CaptureRequest request) {
    threads.start([&audio, cues = std::move(cues), request = std::move(request)] {
        run_capture(audio, *cues, request);
    });
}

} // namespace voxlet::audio
