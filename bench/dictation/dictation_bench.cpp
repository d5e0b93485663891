// Times the client's own share of a dictation against the local service:
//   stop -> finish   from the capture run's end ("uploading") until the end of audio is sent
//                    (the "transcribing" snapshot is published right before it); the capture run
//                    itself notices a stop within its 10 ms poll;
//   result -> shown  from "transcribing" until the "success" snapshot, with the service's fixed
//                    transcriber, so it is an upper bound that includes the loopback round trip;
//   CPU per second   process CPU time (user + system; the service is another process) per second
//                    of audio streamed at real-time pace, including the synthetic source.
//
//   voxlet_dictation_bench [DICTATIONS] [SECONDS_EACH] [WORKERS]
//
// WORKERS sets the runtime's worker threads (default: the program's own), to weigh that lever.
#include "app/app.h"
#include "app/command_dispatcher.h"
#include "app/events.h"
#include "app/runtime.h"
#include "dictation/capture_source.h"
#include "local_service.h"
#include "platform/fake/fake_platform.h"
#include "program/commands.h"
#include "program/make_app.h"
#include "service_sign_in.h"

#include <algorithm>
#include <condition_variable>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <thread>

using namespace voxlet;
using Clock = std::chrono::steady_clock;

namespace {

// The fake windows, with the time each dictation snapshot was sent.
class TimingShell final : public platform::Shell {
public:
    explicit TimingShell(platform::FakeShell& inner) : m_inner(inner) {}
    bool post_to_ui(std::function<void()> task) override {
        return m_inner.post_to_ui(std::move(task));
    }
    // Stamps dictation snapshots before forwarding, so the time does not include the inner shell's
    // own work. Other events pass through unrecorded.
    Status emit(std::string_view event, const nlohmann::json& payload) override {
        if (event == app::events::dictation_state) {
            // The lock covers only the record and the wake-up; it is released before the inner
            // shell is called, so that call never runs with the mutex held.
            std::lock_guard lock(m_mutex);
            m_phases.emplace_back(payload["phase"].get<std::string>(), Clock::now());
            m_changed.notify_all();
        }
        return m_inner.emit(event, payload);
    }
    bool has_window(std::string_view label) override { return m_inner.has_window(label); }
    Status show(std::string_view label) override { return m_inner.show(label); }
    Status hide(std::string_view label) override { return m_inner.hide(label); }
    Status unminimize(std::string_view label) override { return m_inner.unminimize(label); }
    Status focus(std::string_view label) override { return m_inner.focus(label); }
    Result<bool> is_focused(std::string_view label) override { return m_inner.is_focused(label); }
    Result<bool> is_visible(std::string_view label) override { return m_inner.is_visible(label); }
    Status set_focusable(std::string_view label, bool focusable) override {
        return m_inner.set_focusable(label, focusable);
    }
    Status set_title(std::string_view label, std::string_view title) override {
        return m_inner.set_title(label, title);
    }
    Status set_inner_size(std::string_view label, int width, int height) override {
        return m_inner.set_inner_size(label, width, height);
    }
    Status set_position(std::string_view label, int x, int y) override {
        return m_inner.set_position(label, x, y);
    }
    Status set_click_through(std::string_view label, bool enabled) override {
        return m_inner.set_click_through(label, enabled);
    }
    std::optional<platform::Monitor> current_monitor(std::string_view label) override {
        return m_inner.current_monitor(label);
    }
    std::optional<platform::Monitor> monitor_under_pointer() override {
        return m_inner.monitor_under_pointer();
    }
    bool request_exit(int status) override { return m_inner.request_exit(status); }

    // Gives the time of the first matching entry since the last clear(), so a phase sent twice
    // counts from its earliest snapshot. Returns nullopt if the phase was not sent.
    std::optional<Clock::time_point> when(std::string_view phase) {
        std::lock_guard lock(m_mutex);
        for (const auto& [name, at] : m_phases) {
            if (name == phase) {
                return at;
            }
        }
        return std::nullopt;
    }
    // Has to run before each dictation: entries left from the previous one would let
    // wait_for_end() return at once and make when() answer with old times.
    void clear() {
        std::lock_guard lock(m_mutex);
        m_phases.clear();
    }

    // Sleeps until a dictation ends, so the bench's own waiting costs the process no CPU while
    // the audio streams.
    void wait_for_end() {
        // The predicate searches the whole list rather than the newest entry, so an end recorded
        // before the wait starts, or followed by another snapshot, is still seen. A failed
        // dictation ends the wait too; main() tells the outcomes apart by asking for "success".
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] {
            return std::any_of(m_phases.begin(), m_phases.end(), [](const auto& entry) {
                return entry.first == "success" || entry.first == "error" || entry.first == "idle";
            });
        });
    }

private:
    // Not owned: the fake shell must outlive this wrapper.
    platform::FakeShell& m_inner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex, because main() reads the list while emit() adds to it from another
    // thread.
    std::vector<std::pair<std::string, Clock::time_point>> m_phases;
};

// Covers all threads of this process since it started, so only the difference between two readings
// is meaningful.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The floating-point duration keeps fractions of a millisecond: 1,500 microseconds give 1.5, not
// 1.
double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the values by copy, so sorting leaves the caller's list in its order.
void report(const char* name, std::vector<double> values, const char* unit) {
    std::sort(values.begin(), values.end());
    // Without a single successful dictation there is no median or maximum to read, and the line is
    // left out.
    if (values.empty()) {
        return;
    }
    // For an even count this is the upper of the two middle values: with 10 dictations it is index
    // 5, the sixth smallest.
    std::cout << name << ": median " << values[values.size() / 2] << " " << unit << ", max "
              << values.back() << " " << unit << " (" << values.size() << " dictations)\n";
}

} // namespace

int main(int argc, char** argv) {
    const int dictations = argc > 1 ? std::stoi(argv[1]) : 10;
    const int seconds = argc > 2 ? std::stoi(argv[2]) : 3;
    const auto workers = argc > 3 ? std::optional<std::size_t>(std::stoul(argv[3])) : std::nullopt;
    testing::LocalService service("fixed:hello");

    // A writable array rather than a pointer to a literal, since mkdtemp replaces the X characters
    // in place.
    char pattern[] = "/tmp/voxlet-dictation-bench.XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    platform::FakePlatform fakes{folder};
    TimingShell shell(fakes.shell);
    auto facilities = fakes.facilities();
    // Two constructors are in play, one taking a worker count and one without arguments; the
    // pointer gives both branches the same type.
    auto runtime_made =
        workers ? std::make_unique<app::Runtime>(*workers) : std::make_unique<app::Runtime>();
    app::Runtime& runtime = *runtime_made;
    // The platform is put together member by member so that the timing shell takes the place of
    // the fake one; the other facilities are passed on from the fakes.
    const auto made = program::make_app(
        platform::Platform{shell, facilities.tray, facilities.paths, facilities.autostart,
                           facilities.opener, facilities.shortcuts, facilities.credentials,
                           facilities.clipboard, facilities.keyboard, facilities.audio,
                           facilities.notifier, facilities.desktop_paths, "linux"},
        runtime.executor(), runtime.blocking_executor(), app::Timings{},
        app::ServiceAddresses{service.base_url(), service.base_url(), service.ca_file()});
    if (!made) {
        std::cerr << made.error().text() << "\n";
        return 1;
    }
    // The first star opens the result, the second the pointer inside it. `made` keeps ownership,
    // so it has to stay alive as long as these references are used.
    program::Application& composed = **made;
    app::App& application = composed.app;
    composed.account.session = testing::sign_in_at(service.base_url(), service.ca_file());
    app::CommandDispatcher dispatcher(application, program::application_commands(composed));

    std::vector<double> stop_to_finish;
    std::vector<double> result_to_shown;
    std::vector<double> cpu_per_second;
    for (int i = 0; i < dictations; ++i) {
        // Every dictation gets a fresh source, and no stop command is dispatched: the byte limit
        // ends the audio. At 32,000 bytes per second (16 kHz, 16-bit mono) the default 3 seconds
        // make 96,000 bytes.
        composed.capture_source = std::make_shared<dictation::SyntheticCaptureSource>(
            dictation::SyntheticCaptureSource::Options{
                .stop_after_bytes = static_cast<std::uint64_t>(seconds) * 32000});
        shell.clear();
        // Read before the command is dispatched, so the cost of starting the dictation is part of
        // the figure.
        const double cpu_before = cpu_seconds();
        std::promise<void> answered;
        dispatcher.dispatch("start_dictation", nlohmann::json::object(),
                            [&answered](const Result<nlohmann::json>&) { answered.set_value(); });
        // Waits for the command's answer, whatever it says. The callback refers to the promise of
        // this iteration, which therefore must not go out of scope before the answer arrives.
        answered.get_future().wait();
        shell.wait_for_end();
        // The final snapshot can be out while the dictation is still marked active. Waiting for
        // that to clear keeps the next round from swapping the capture source under a running
        // dictation, and counts the winding-down in this round's CPU time.
        while (composed.dictation.active.get()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double cpu_used = cpu_seconds() - cpu_before;
        const auto uploading = shell.when("uploading");
        const auto transcribing = shell.when("transcribing");
        const auto success = shell.when("success");
        // A failed dictation adds to none of the three lists, so they stay equally long and the
        // count printed by report() can be lower than the number asked for.
        if (!uploading || !transcribing || !success) {
            std::cerr << "dictation " << i << " did not succeed\n";
            continue;
        }
        stop_to_finish.push_back(milliseconds(*transcribing - *uploading));
        result_to_shown.push_back(milliseconds(*success - *transcribing));
        // CPU seconds become milliseconds and are spread over the audio's length: 0.06 s used for
        // 3 s of audio gives 20 ms per second.
        cpu_per_second.push_back(cpu_used * 1000 / seconds);
    }
    report("stop -> finish sent", stop_to_finish, "ms");
    report("finish sent -> success shown (includes the service)", result_to_shown, "ms");
    report("client CPU per second of streamed audio", cpu_per_second, "ms");
    // Done while the application and the fakes still exist and before their folder is deleted.
    runtime.shutdown();
    // With an error code remove_all reports a failure instead of throwing, so a folder that cannot
    // be deleted does not spoil a finished run.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
