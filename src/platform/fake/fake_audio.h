#pragma once

#include "platform/audio.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace voxlet::platform {

// Devices and streams in memory. A test feeds buffers to the open input stream with feed() and
// raises stream errors with raise_error(); nothing runs on its own. Output streams are recorded
// with their fill callback, and hold_outputs() makes opening one wait until released.
class FakeAudioSystem final : public AudioSystem {
public:
    struct InputStream final : AudioStream {
        explicit InputStream(FakeAudioSystem& owner) : m_owner(owner) {}
        ~InputStream() override {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_on_data = nullptr;
            m_owner.m_on_error = nullptr;
            m_owner.m_input_running = false;
        }
        Status start() override {
            std::lock_guard lock(m_owner.m_mutex);
            if (m_owner.fail_start) {
                return fail("Could not start the stream.");
            }
            m_owner.m_input_running = true;
            m_owner.m_input_ever_started = true;
            m_owner.m_changed.notify_all();
            return {};
        }

    private:
        FakeAudioSystem& m_owner;
    };

    struct OutputStream final : AudioStream {
        Status start() override { return {}; }
    };

    Result<std::vector<AudioDevice>> input_devices() override {
        std::lock_guard lock(m_mutex);
        if (fail_enumeration) {
            return fail("Could not list the input devices.");
        }
        return inputs;
    }
    std::optional<AudioDevice> default_input_device() override {
        std::lock_guard lock(m_mutex);
        return default_input;
    }
    std::optional<AudioDevice> default_output_device() override {
        std::lock_guard lock(m_mutex);
        return default_output;
    }
    Result<StreamConfig> default_input_config(const AudioDevice&) override {
        std::lock_guard lock(m_mutex);
        if (fail_config) {
            return fail("Could not read the device configuration.");
        }
        return input_config;
    }
    Result<StreamConfig> default_output_config(const AudioDevice&) override {
        std::lock_guard lock(m_mutex);
        return output_config;
    }
    Result<std::unique_ptr<AudioStream>> open_input(const AudioDevice& device, const StreamConfig&,
                                                    AudioDataCallback on_data,
                                                    AudioErrorCallback on_error) override {
        std::lock_guard lock(m_mutex);
        if (fail_open) {
            return fail("Could not open the stream.");
        }
        opened_device = device;
        m_on_data = std::move(on_data);
        m_on_error = std::move(on_error);
        if (when_input_opened) {
            when_input_opened();
        }
        return std::unique_ptr<AudioStream>(std::make_unique<InputStream>(*this));
    }
    Result<std::unique_ptr<AudioStream>> open_output(const AudioDevice&, const StreamConfig& config,
                                                     AudioFillCallback on_fill,
                                                     AudioErrorCallback) override {
        std::unique_lock lock(m_mutex);
        ++m_outputs_requested;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_hold_outputs; });
        m_outputs.push_back({config, std::move(on_fill)});
        m_changed.notify_all();
        return std::unique_ptr<AudioStream>(std::make_unique<OutputStream>());
    }

    // Delivers one buffer to the running input stream; false when none runs.
    bool feed(SampleFormat format, std::span<const std::byte> bytes) {
        AudioDataCallback callback;
        {
            std::lock_guard lock(m_mutex);
            if (!m_input_running) {
                return false;
            }
            callback = m_on_data;
        }
        callback(AudioBuffer{format, bytes});
        return true;
    }
    bool raise_error(const std::string& what) {
        AudioErrorCallback callback;
        {
            std::lock_guard lock(m_mutex);
            if (!m_on_error) {
                return false;
            }
            callback = m_on_error;
        }
        callback(what);
        return true;
    }
    bool input_running() {
        std::lock_guard lock(m_mutex);
        return m_input_running;
    }
    // Waits until an input stream runs; false when none started within `limit`.
    bool wait_until_running(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_input_running; });
    }

    // While held, open_output() waits, so a test can fill the cue queue deterministically.
    void hold_outputs(bool held) {
        std::lock_guard lock(m_mutex);
        m_hold_outputs = held;
        m_changed.notify_all();
    }
    // Waits until `count` output streams were asked for (held or not); false after `limit`.
    bool wait_for_output_requests(int count, std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_outputs_requested >= count; });
    }
    struct OpenedOutput {
        StreamConfig config;
        AudioFillCallback fill;
    };
    std::vector<OpenedOutput> opened_outputs() {
        std::lock_guard lock(m_mutex);
        return m_outputs;
    }

    std::vector<AudioDevice> inputs{{"mic-1", "Built-in Microphone"}};
    std::optional<AudioDevice> default_input = AudioDevice{"mic-1", "Built-in Microphone"};
    std::optional<AudioDevice> default_output = AudioDevice{"out-1", "Speakers"};
    StreamConfig input_config{48000, 1, SampleFormat::F32};
    std::optional<AudioDevice> opened_device;
    // Runs inside open_input() once the stream is built, before it is returned.
    std::function<void()> when_input_opened;
    // Whether an input stream ever started (a stream built but dropped unstarted leaves it false).
    bool input_ever_started() {
        std::lock_guard lock(m_mutex);
        return m_input_ever_started;
    }
    bool fail_enumeration = false;
    bool fail_config = false;
    bool fail_open = false;
    bool fail_start = false;
    StreamConfig output_config{48000, 2, SampleFormat::F32};

private:
    std::mutex m_mutex;
    AudioDataCallback m_on_data;
    AudioErrorCallback m_on_error;
    std::condition_variable m_changed;
    bool m_input_running = false;
    bool m_input_ever_started = false;
    bool m_hold_outputs = false;
    int m_outputs_requested = 0;
    std::vector<OpenedOutput> m_outputs;
};

} // namespace voxlet::platform
