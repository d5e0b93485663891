/*
 * Lists sound devices and runs recording and playback streams through libpulse, whose requests are
 * asynchronous and answered on the main loop's own thread. A public call locks the loop, obtains a
 * connected context, starts a request and waits until a callback signals that the answer has come.
 * Opening a stream turns the configuration into a PulseAudio sample format, connects the stream
 * paused and hands it over; audio flows after start(). From then on the loop thread passes
 * recorded fragments to the data callback or asks the fill callback for samples, and reports a
 * lost stream once.
 */
#include "platform/linux/audio_pulse.h"

#include "platform/linux/bench_hooks.h"

#include <string>
#include <type_traits>

namespace voxlet::platform {

namespace {

using namespace std::chrono_literals;
using namespace pulse;

// These limits bound how long a caller can be blocked by a server that does not answer. Each wait
// has its own limit, so a call that connects and then queries can take longer than five seconds.
constexpr std::chrono::milliseconds connect_limit = 5s;
constexpr std::chrono::milliseconds operation_limit = 5s;
// The server's default capture fragment can be as long as two seconds, which would make the level
// meter stutter and the audio arrive in lumps; 20 ms keeps both smooth.
constexpr pa_usec_t capture_fragment_usec = 20'000;
// Cues last 150 ms and their stream is dropped after 165 ms, so little may wait in the buffer.
constexpr pa_usec_t playback_latency_usec = 30'000;

// Wakes the threads waiting on the loop, which then check their conditions again. The 0 means the
// loop thread does not pause until a waiter has accepted the signal.
void signal_loop(pa_threaded_mainloop* mainloop) {
    pa_threaded_mainloop_signal(mainloop, 0);
}

// NE stands for native byte order, so 16-bit samples in the opposite order count as Other here and
// are later requested as float.
SampleFormat from_pulse(pa_sample_format_t format) {
    switch (format) {
    case PA_SAMPLE_S16NE:
        return SampleFormat::I16;
    case PA_SAMPLE_FLOAT32NE:
        return SampleFormat::F32;
    default:
        return SampleFormat::Other;
    }
}

// The inverse of from_pulse() for the two formats that streams can use; an empty result makes
// sample_spec() refuse the configuration.
std::optional<pa_sample_format_t> to_pulse(SampleFormat format) {
    switch (format) {
    case SampleFormat::I16:
        return PA_SAMPLE_S16NE;
    case SampleFormat::F32:
        return PA_SAMPLE_FLOAT32NE;
    case SampleFormat::U16:
    case SampleFormat::Other:
        break;
    }
    return std::nullopt; // PulseAudio has no unsigned 16-bit samples
}

// Waits for an operation to end; true when it completed (not cancelled, not timed out).
bool finish(pa_threaded_mainloop* mainloop, pa_context* context, pa_operation* started) {
    // libpulse returns null when a request could not even be started, for instance on a connection
    // that has just failed.
    if (started == nullptr) {
        return false;
    }
    OperationHandle operation(started);
    // The result callback signals before libpulse marks the operation as done, but the loop thread
    // still holds the lock at that moment. The waiter gets it only after the dispatch, and then
    // sees the final state.
    const bool ended = wait_until(mainloop, context, operation_limit, [&] {
        return pa_operation_get_state(operation.get()) != PA_OPERATION_RUNNING;
    });
    if (!ended) {
        // The callback's userdata lives on the caller's stack. Cancelling ensures that a late
        // answer cannot write to it after the caller has returned.
        pa_operation_cancel(operation.get());
        return false;
    }
    return pa_operation_get_state(operation.get()) == PA_OPERATION_DONE;
}

// A copy of what is needed from a source or sink record, because libpulse's own record and strings
// are valid only during the callback.
struct DeviceInfo {
    std::string name;
    std::string description;
    pa_sample_spec spec{};
    bool monitor = false;
};

// Filled on the loop thread by on_device() and read by the requesting thread once finish() has
// returned.
struct DeviceQuery {
    pa_threaded_mainloop* mainloop;
    std::vector<DeviceInfo> found;
    bool failed = false;
};

// Collects source or sink records; a source that mirrors a sink's output is marked as a monitor.
template <typename Info> void on_device(pa_context*, const Info* info, int eol, void* userdata) {
    auto* query = static_cast<DeviceQuery*>(userdata);
    // libpulse calls this once per record with eol 0, then once more with a positive value at the
    // end of the list or a negative one on error, such as an unknown name. Two devices therefore
    // mean three calls, and only the last one wakes the waiter.
    if (eol < 0) {
        query->failed = true;
    } else if (eol == 0 && info != nullptr && info->name != nullptr) {
        DeviceInfo device{info->name, info->description != nullptr ? info->description : "",
                          info->sample_spec, false};
        // Only source records have monitor_of_sink, so the check must be discarded at compile time
        // for sinks.
        if constexpr (std::is_same_v<Info, pa_source_info>) {
            device.monitor = info->monitor_of_sink != PA_INVALID_INDEX;
        }
        query->found.push_back(std::move(device));
    }
    if (eol != 0) {
        signal_loop(query->mainloop);
    }
}

// The format the program asks for on a device. PulseAudio converts for its clients, so the
// device's own sample format (24- or 32-bit integers, A-law, ...) never reaches the program:
// a 16-bit device is used as it is, any other as 32-bit float, at the device's own rate and
// channels.
StreamConfig to_config(const pa_sample_spec& device_format) {
    // For example, a 24-bit stereo device at 96000 Hz gives float, 2 channels, 96000 Hz, while a
    // native 16-bit mono device at 16000 Hz keeps its format.
    const auto format = from_pulse(device_format.format) == SampleFormat::I16 ? SampleFormat::I16
                                                                              : SampleFormat::F32;
    return StreamConfig{device_format.rate, device_format.channels, format};
}

// One recording or playback stream. Its callbacks run on the loop thread with the loop locked, so
// state shared with them is touched elsewhere only under MainloopLock. The user's callbacks run
// there too, and must neither block for long nor call start() or destroy the stream.
class PulseStream final : public AudioStream {
public:
    enum class Direction { Record, Playback };

    PulseStream(pa_threaded_mainloop* mainloop, Direction direction, SampleFormat format,
                std::size_t frame_size, AudioDataCallback on_data, AudioFillCallback on_fill,
                AudioErrorCallback on_error)
        : m_mainloop(mainloop), m_direction(direction), m_format(format), m_frame_size(frame_size),
          m_on_data(std::move(on_data)), m_on_fill(std::move(on_fill)),
          m_on_error(std::move(on_error)) {}

    // The callbacks are removed first, under the lock, so the loop thread cannot call into an
    // object that is being destroyed and the deliberate disconnect is not reported as an error.
    // This also cleans up a stream whose connect() failed halfway.
    ~PulseStream() override {
        MainloopLock lock(m_mainloop);
        if (m_stream) {
            pa_stream_set_state_callback(m_stream.get(), nullptr, nullptr);
            pa_stream_set_read_callback(m_stream.get(), nullptr, nullptr);
            pa_stream_set_write_callback(m_stream.get(), nullptr, nullptr);
            // Disconnecting is only valid while the stream is being created or is ready; one that
            // failed or ended is just released.
            if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream.get()))) {
                pa_stream_disconnect(m_stream.get());
            }
            // The stream is released before the context it belongs to, and both under the lock,
            // because libpulse objects may not be touched while the loop thread is using them.
            m_stream.reset();
        }
        m_context.reset();
    }
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    // Builds the stream on `device`, corked, and waits until the server accepted it. The main
    // loop must be locked.
    Status connect(ContextHandle context, const std::string& device, const pa_sample_spec& spec) {
        // Kept for the life of the stream, so the context object stays valid even if the system
        // replaces its own after a lost connection.
        m_context = std::move(context);
        ProplistHandle properties(pa_proplist_new());
        const bool record = m_direction == Direction::Record;
        // The event role tells the server that this is a short notification sound, which it may
        // route or mix differently from music.
        if (!record) {
            pa_proplist_sets(properties.get(), PA_PROP_MEDIA_ROLE, "event");
        }
        // The null argument is the channel map; libpulse then uses its default layout for the
        // channel count.
        m_stream.reset(pa_stream_new_with_proplist(m_context.get(),
                                                   record ? "Dictation" : "Recording cue", &spec,
                                                   nullptr, properties.get()));
        if (!m_stream) {
            return fail("The audio stream could not be created.");
        }
        // Set before connecting so that no state change is missed by the wait below.
        pa_stream_set_state_callback(m_stream.get(), on_state, this);
        pa_buffer_attr attributes{};
        // The largest 32-bit value asks the server to choose. Only the one field that matters for
        // the direction is replaced below.
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        attributes.tlength = static_cast<std::uint32_t>(-1);
        attributes.prebuf = static_cast<std::uint32_t>(-1);
        attributes.minreq = static_cast<std::uint32_t>(-1);
        attributes.fragsize = static_cast<std::uint32_t>(-1);
        int connected = 0;
        if (record) {
            pa_stream_set_read_callback(m_stream.get(), on_read, this);
            // The byte count depends on the format: 20 ms of stereo float at 48000 Hz is 960
            // frames of 8 bytes, or 7680 bytes.
            attributes.fragsize =
                static_cast<std::uint32_t>(pa_usec_to_bytes(capture_fragment_usec, &spec));
            // A stream that may not move ends when its microphone goes away, instead of quietly
            // recording from another device.
            connected = pa_stream_connect_record(
                m_stream.get(), device.c_str(), &attributes,
                static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED |
                                               PA_STREAM_DONT_MOVE));
        } else {
            // The server may ask for data as soon as the stream is accepted, even while it is
            // corked, so the fill callback can run before start() is called.
            pa_stream_set_write_callback(m_stream.get(), on_write, this);
            // With 16-bit stereo at 48000 Hz, 30 ms is 1440 frames of 4 bytes, or 5760 bytes.
            attributes.tlength =
                static_cast<std::uint32_t>(pa_usec_to_bytes(playback_latency_usec, &spec));
            connected = pa_stream_connect_playback(
                m_stream.get(), device.c_str(), &attributes,
                static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED),
                nullptr, nullptr);
        }
        if (connected < 0) {
            return fail("The audio stream could not be connected.");
        }
        // Connecting only sends the request. The stream leaves the creating state when the server
        // accepts or refuses it, and on_state() signals each change.
        const bool settled = wait_until(m_mainloop, m_context.get(), connect_limit, [&] {
            return pa_stream_get_state(m_stream.get()) != PA_STREAM_CREATING;
        });
        if (!settled || pa_stream_get_state(m_stream.get()) != PA_STREAM_READY) {
            return fail("The audio stream was refused.");
        }
        // Set while the lock is still held, so on_state() cannot see a ready stream without this
        // flag. Failures before this point are returned from here and not sent to the error
        // callback.
        m_ready = true;
        return {};
    }

    // Uncorks the stream and waits for the server's answer. It depends on the loop thread to
    // deliver that answer, so it must be called from another thread.
    Status start() override {
        MainloopLock lock(m_mainloop);
        struct Uncork {
            pa_threaded_mainloop* mainloop;
            int success = 0;
        } uncork{m_mainloop};
        const bool done = finish(m_mainloop, m_context.get(),
                                 pa_stream_cork(
                                     m_stream.get(), 0,
                                     [](pa_stream*, int success, void* userdata) {
                                         auto* result = static_cast<Uncork*>(userdata);
                                         result->success = success;
                                         signal_loop(result->mainloop);
                                     },
                                     &uncork));
        // The request can be completed and still be refused by the server, so both the operation
        // and the reported success are checked.
        if (!done || uncork.success == 0) {
            return fail("The audio stream could not be started.");
        }
        return {};
    }

private:
    static void on_state(pa_stream* stream, void* userdata) {
        auto* self = static_cast<PulseStream*>(userdata);
        const auto state = pa_stream_get_state(stream);
        // Both a failure and an orderly end count as losing the stream, for example when the
        // microphone is unplugged or the server shuts down.
        if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && self->m_ready &&
            !self->m_error_reported) {
            self->m_error_reported = true;
            if (self->m_on_error) {
                self->m_on_error(pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
            }
        }
        // Signalled for every state, because connect() waits for the stream to leave the creating
        // state whether it succeeded or not.
        signal_loop(self->m_mainloop);
    }

    static void on_read(pa_stream* stream, std::size_t, void* userdata) {
        auto* self = static_cast<PulseStream*>(userdata);
        // Several fragments may be queued at one call, so the loop goes on until nothing is left
        // to read.
        while (pa_stream_readable_size(stream) > 0) {
            const void* data = nullptr;
            std::size_t size = 0;
            // A size of 0 means the buffer is empty, and then there is nothing to drop. A hole has
            // a size and must be dropped, or the next peek would return it again.
            if (pa_stream_peek(stream, &data, &size) < 0 || size == 0) {
                return;
            }
            // A hole (no data but a size) carries no audio; it is dropped like any fragment.
            if (data != nullptr && !self->m_delivered_audio) {
                self->m_delivered_audio = true;
                bench::report_first_sample();
            }
            // The buffer points into libpulse's memory and is valid only until the drop below, so
            // the data callback must copy whatever it keeps.
            if (data != nullptr && self->m_on_data) {
                self->m_on_data(
                    AudioBuffer{self->m_format, {static_cast<const std::byte*>(data), size}});
            }
            // Moves on to the next fragment; without it, peek would keep returning the same data.
            pa_stream_drop(stream);
        }
    }

    static void on_write(pa_stream* stream, std::size_t requested, void* userdata) {
        auto* self = static_cast<PulseStream*>(userdata);
        // After the fill callback has returned false it is not asked again, and later requests
        // from the server go unanswered.
        if (!self->m_on_fill || !self->m_filling) {
            return;
        }
        void* data = nullptr;
        std::size_t size = requested;
        // Borrows a buffer from libpulse, which avoids a copy. The call may change the size, so
        // the size it returns is used from here on.
        if (pa_stream_begin_write(stream, &data, &size) < 0 || data == nullptr) {
            return;
        }
        // Only whole frames may be written. With 4-byte frames, 1026 bytes become 1024; fewer than
        // 4 become 0, and the borrowed buffer is given back instead.
        size -= size % self->m_frame_size;
        if (size == 0) {
            pa_stream_cancel_write(stream);
            return;
        }
        // The result only decides about future requests; the buffer just filled is still written,
        // so the end of a cue is not lost. The fill callback has to set all of the buffer, since
        // its full size is played.
        self->m_filling = self->m_on_fill({static_cast<std::byte*>(data), size});
        pa_stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE);
    }

    pa_threaded_mainloop* m_mainloop;
    Direction m_direction;
    SampleFormat m_format;
    // Bytes of one sample for every channel, such as 8 for stereo float.
    std::size_t m_frame_size;
    AudioDataCallback m_on_data;
    AudioFillCallback m_on_fill;
    AudioErrorCallback m_on_error;
    ContextHandle m_context;
    StreamHandle m_stream;
    bool m_ready = false;          // reached the server; later failures are reported
    bool m_error_reported = false; // one report per stream
    bool m_filling = true;
    bool m_delivered_audio = false; // a recording has handed on its first audio
};

} // namespace

// Only starts the loop thread and does not contact a server, so it succeeds on a machine where no
// sound server is running.
Result<std::unique_ptr<PulseAudioSystem>> PulseAudioSystem::create() {
    MainloopHandle mainloop(pa_threaded_mainloop_new());
    if (!mainloop) {
        return fail("The audio main loop could not be created.");
    }
    pa_threaded_mainloop_set_name(mainloop.get(), "voxlet-audio");
    if (pa_threaded_mainloop_start(mainloop.get()) < 0) {
        return fail("The audio main loop could not be started.");
    }
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    return std::unique_ptr<PulseAudioSystem>(new PulseAudioSystem(std::move(mainloop)));
}

PulseAudioSystem::PulseAudioSystem(MainloopHandle mainloop) : m_mainloop(std::move(mainloop)) {}

// The context is taken down under the lock, with its callback removed first so the disconnect
// signals nobody.
PulseAudioSystem::~PulseAudioSystem() {
    {
        MainloopLock lock(m_mainloop.get());
        if (m_context) {
            pa_context_set_state_callback(m_context.get(), nullptr, nullptr);
            pa_context_disconnect(m_context.get());
            m_context.reset();
        }
    }
    // Must come after the lock is released: stopping the loop waits for its thread to end, and
    // that thread needs the lock to get there.
    m_mainloop.reset();
}

// Reuses the current context while it is connecting or ready and replaces it once it has failed or
// ended. The returned handle is separate from the member, so the caller's context outlives a
// replacement made during one of its waits.
ContextHandle PulseAudioSystem::ready_context() {
    auto* mainloop = m_mainloop.get();
    if (!m_context || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context.get()))) {
        ProplistHandle properties(pa_proplist_new());
        pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, "Voxlet");
        pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ID, "com.voxlet.desktop");
        ContextHandle context(pa_context_new_with_proplist(pa_threaded_mainloop_get_api(mainloop),
                                                           "Voxlet", properties.get()));
        if (!context) {
            return nullptr;
        }
        pa_context_set_state_callback(
            context.get(),
            [](pa_context*, void* loop) { signal_loop(static_cast<pa_threaded_mainloop*>(loop)); },
            mainloop);
        // Desktop sessions start their sound server themselves; a client that spawned one would
        // leave a stray daemon behind.
        if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            return nullptr;
        }
        // Stored before it is ready. If the wait below times out during a slow connection, the
        // next call carries on with the same attempt instead of starting another.
        m_context = std::move(context);
    }
    auto context = share(m_context.get());
    // A reused context may still be connecting, so this wait applies to it as well; for one that
    // is ready, the condition holds at once. It also ends early when the connection fails.
    const bool settled = wait_until(mainloop, context.get(), connect_limit, [&] {
        const auto state = pa_context_get_state(context.get());
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!settled || pa_context_get_state(context.get()) != PA_CONTEXT_READY) {
        return nullptr;
    }
    return context;
}

Result<std::vector<AudioDevice>> PulseAudioSystem::input_devices() {
    MainloopLock lock(m_mainloop.get());
    auto context = ready_context();
    if (!context) {
        return fail("The sound server cannot be reached.");
    }
    DeviceQuery query{m_mainloop.get()};
    if (!finish(
            m_mainloop.get(), context.get(),
            pa_context_get_source_info_list(context.get(), on_device<pa_source_info>, &query)) ||
        query.failed) {
        return fail("The input devices could not be listed.");
    }
    // Sources that mirror an output are left out, as are those without a description, which would
    // have nothing to show the user. No remaining microphone gives an empty list, not an error.
    std::vector<AudioDevice> devices;
    for (auto& source : query.found) {
        if (!source.monitor && !source.description.empty()) {
            // The system name becomes the device's id, which the later calls use to find the
            // source again; the description is the readable name.
            devices.push_back({std::move(source.name), std::move(source.description)});
        }
    }
    return devices;
}

// The main loop must already be locked, as both callers do. The result is empty when the server
// cannot be reached or has no default for the direction.
std::optional<std::string> PulseAudioSystem::default_device_name(bool input) {
    auto context = ready_context();
    if (!context) {
        return std::nullopt;
    }
    struct ServerQuery {
        pa_threaded_mainloop* mainloop;
        bool input;
        std::optional<std::string> name;
    } query{m_mainloop.get(), input, std::nullopt};
    const bool done = finish(m_mainloop.get(), context.get(),
                             pa_context_get_server_info(
                                 context.get(),
                                 [](pa_context*, const pa_server_info* info, void* userdata) {
                                     auto* server = static_cast<ServerQuery*>(userdata);
                                     const char* name = nullptr;
                                     if (info != nullptr) {
                                         name = server->input ? info->default_source_name
                                                              : info->default_sink_name;
                                     }
                                     // The string belongs to libpulse and is gone after the
                                     // callback, so it is copied into the query. A missing or
                                     // empty name leaves the result unset.
                                     if (name != nullptr && *name != '\0') {
                                         server->name = name;
                                     }
                                     signal_loop(server->mainloop);
                                 },
                                 &query));
    return done ? query.name : std::nullopt;
}

namespace {

// The record of one source or sink by its system name, or none.
template <typename Info>
std::optional<DeviceInfo> device_info(pa_threaded_mainloop* mainloop, pa_context* context,
                                      const std::string& name) {
    DeviceQuery query{mainloop};
    pa_operation* started = nullptr;
    // The two lookups differ only in the libpulse function; on_device() collects the answer for
    // both.
    if constexpr (std::is_same_v<Info, pa_source_info>) {
        started =
            pa_context_get_source_info_by_name(context, name.c_str(), on_device<Info>, &query);
    } else {
        started = pa_context_get_sink_info_by_name(context, name.c_str(), on_device<Info>, &query);
    }
    // An unknown name arrives as a failed query, so a device that was unplugged since it was
    // listed ends here.
    if (!finish(mainloop, context, started) || query.failed || query.found.empty()) {
        return std::nullopt;
    }
    return std::move(query.found.front());
}

} // namespace

std::optional<AudioDevice> PulseAudioSystem::default_input_device() {
    MainloopLock lock(m_mainloop.get());
    // Works in two steps: the server reports only the name of its default, and a second request
    // fetches the record with the description. The default may change or vanish in between, in
    // which case the lookup finds nothing or returns the device that was named.
    const auto name = default_device_name(true);
    // Asked for again because waiting for the name released the lock, and the connection may have
    // been lost meanwhile. With a ready context this returns without waiting.
    auto context = ready_context();
    if (!name || !context) {
        return std::nullopt;
    }
    auto source = device_info<pa_source_info>(m_mainloop.get(), context.get(), *name);
    // A monitor as the default source would record the computer's own output, not the user.
    if (!source || source->monitor || source->description.empty()) {
        return std::nullopt;
    }
    return AudioDevice{std::move(source->name), std::move(source->description)};
}

// Same two steps as for the input, without the monitor check, since that applies to sources only.
// A sink with an empty description is still returned.
std::optional<AudioDevice> PulseAudioSystem::default_output_device() {
    MainloopLock lock(m_mainloop.get());
    const auto name = default_device_name(false);
    auto context = ready_context();
    if (!name || !context) {
        return std::nullopt;
    }
    auto sink = device_info<pa_sink_info>(m_mainloop.get(), context.get(), *name);
    if (!sink) {
        return std::nullopt;
    }
    return AudioDevice{std::move(sink->name), std::move(sink->description)};
}

// Looks the device up afresh by its id, so the rate and channels are the current ones and a device
// that has gone gives an error.
Result<StreamConfig> PulseAudioSystem::default_input_config(const AudioDevice& device) {
    MainloopLock lock(m_mainloop.get());
    auto context = ready_context();
    if (!context) {
        return fail("The sound server cannot be reached.");
    }
    const auto source = device_info<pa_source_info>(m_mainloop.get(), context.get(), device.id);
    if (!source) {
        return fail("The input device is not available.");
    }
    return to_config(source->spec);
}

Result<StreamConfig> PulseAudioSystem::default_output_config(const AudioDevice& device) {
    MainloopLock lock(m_mainloop.get());
    auto context = ready_context();
    if (!context) {
        return fail("The sound server cannot be reached.");
    }
    const auto sink = device_info<pa_sink_info>(m_mainloop.get(), context.get(), device.id);
    if (!sink) {
        return fail("The output device is not available.");
    }
    return to_config(sink->spec);
}

namespace {

// Checks a configuration before anything is sent to the server, so an unusable one fails without a
// connection.
Result<pa_sample_spec> sample_spec(const StreamConfig& config) {
    const auto format = to_pulse(config.format);
    // The channel count is checked before it is narrowed to 8 bits below; 258 would otherwise turn
    // into 2 and pass as stereo.
    if (!format || config.channels == 0 || config.channels > PA_CHANNELS_MAX) {
        return fail("The audio format is not supported.");
    }
    pa_sample_spec spec{*format, config.sample_rate, static_cast<std::uint8_t>(config.channels)};
    // Catches what the checks above leave open, such as a sample rate of 0 or one beyond
    // libpulse's limit.
    if (pa_sample_spec_valid(&spec) == 0) {
        return fail("The audio format is not supported.");
    }
    return spec;
}

} // namespace

Result<std::unique_ptr<AudioStream>> PulseAudioSystem::open_input(const AudioDevice& device,
                                                                  const StreamConfig& config,
                                                                  AudioDataCallback on_data,
                                                                  AudioErrorCallback on_error) {
    const auto spec = sample_spec(config);
    if (!spec) {
        return spec.error();
    }
    // Created before the lock is taken, so on an early return the lock is released first and the
    // stream's destructor can take it for itself.
    auto stream = std::make_unique<PulseStream>(m_mainloop.get(), PulseStream::Direction::Record,
                                                config.format, pa_frame_size(&*spec),
                                                std::move(on_data), nullptr, std::move(on_error));
    {
        MainloopLock lock(m_mainloop.get());
        auto context = ready_context();
        if (!context) {
            return fail("The sound server cannot be reached.");
        }
        if (auto connected = stream->connect(std::move(context), device.id, *spec); !connected) {
            return connected.error();
        }
    }
    return std::unique_ptr<AudioStream>(std::move(stream));
}

// Mirrors open_input() with a fill callback in place of the data callback. The returned stream is
// still corked, and the caller has to call start() before anything is heard.
Result<std::unique_ptr<AudioStream>> PulseAudioSystem::open_output(const AudioDevice& device,
                                                                   const StreamConfig& config,
                                                                   AudioFillCallback on_fill,
                                                                   AudioErrorCallback on_error) {
    const auto spec = sample_spec(config);
    if (!spec) {
        return spec.error();
    }
    auto stream = std::make_unique<PulseStream>(m_mainloop.get(), PulseStream::Direction::Playback,
                                                config.format, pa_frame_size(&*spec), nullptr,
                                                std::move(on_fill), std::move(on_error));
    {
        MainloopLock lock(m_mainloop.get());
        auto context = ready_context();
        if (!context) {
            return fail("The sound server cannot be reached.");
        }
        if (auto connected = stream->connect(std::move(context), device.id, *spec); !connected) {
            return connected.error();
        }
    }
    return std::unique_ptr<AudioStream>(std::move(stream));
}

} // namespace voxlet::platform
