#pragma once

#include <chrono>

namespace voxlet::app {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

// Every wait the product makes, in one place so tests can shrink them. Production uses the
// defaults.
struct Timings {
    milliseconds overlay_hide = 3s;
    milliseconds result_deadline = 95s;
    milliseconds poll_interval = 600ms;
    milliseconds audio_tick = 20ms;
    milliseconds audio_level_interval = 65ms;
    milliseconds microphone_test = 2s;
    milliseconds sign_in_limit = 600s;
    milliseconds sign_in_read = 2s;
    milliseconds account_refresh = 1800s;
    milliseconds request_limit = 20s;
    milliseconds stream_open = 12s;
    milliseconds stream_ready = 10s;
    milliseconds frame_send = 5s;
    milliseconds stream_ping = 2s;
    milliseconds single_instance_ack = 10s;
    // How long a quit waits for a cancelled dictation to tell the service.
    milliseconds exit_cleanup = 2s;

    // Production values, or values scaled down when VOXLET_TEST_TIMINGS is set (tests only).
    static Timings from_environment();
};

} // namespace voxlet::app
