#pragma once

#include "app/app.h"
#include "app/command_dispatcher.h"
#include "app/events.h"
#include "app/runtime.h"
#include "auth/account_refresh.h"
#include "dictation/capture_source.h"
#include "platform/fake/fake_platform.h"
#include "program/commands.h"
#include "program/make_app.h"
#include "service_sign_in.h"
#include "shared_local_service.h"
#include "support/temp_folder.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

namespace voxlet::testing {

// The service's record of every dictation created since the last clear.
inline nlohmann::json service_dictations() {
    return service().control(boost::beast::http::verb::get, "/control/dictations");
}
// The usage events the service received since the last clear.
inline nlohmann::json usage_events() {
    return service().control(boost::beast::http::verb::get, "/control/events");
}

// Counts the capture runs a dictation starts, so a test can tell that the microphone stayed shut.
class CountingCaptureSource final : public dictation::CaptureSource {
public:
    explicit CountingCaptureSource(dictation::SyntheticCaptureSource::Options options)
        : m_source(std::move(options)) {}
    void start(audio::CaptureRequest request) override {
        ++starts;
        m_source.start(std::move(request));
    }
    void join_runs() override { m_source.join_runs(); }
    std::atomic<int> starts{0};

private:
    dictation::SyntheticCaptureSource m_source;
};

// Waits for `condition`, checking every 5 ms, for at most `limit`.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// One application signed in at the real local service over TLS, with synthetic audio; the
// windows and the other desktop facilities are fakes.
class DictationFixture : public ::testing::Test {
protected:
    DictationFixture() {
        service().reset();
        auto facilities = platform.facilities();
        composed = program::make_app(
                       facilities, runtime.executor(), runtime.blocking_executor(), test_timings(),
                       app::ServiceAddresses{service().base_url(), service().base_url(),
                                             service().ca_file()})
                       .value();
        app = &composed->app;
        dispatcher = std::make_unique<app::CommandDispatcher>(
            *app, program::application_commands(*composed));
        composed->account.session = sign_in_at(service().base_url(), service().ca_file());
        use_source({});
        service().control(boost::beast::http::verb::post, "/control/clear");
    }

    ~DictationFixture() override {
        // A dictation still running is cancelled and allowed to end before the runtime stops.
        command("cancel_dictation");
        eventually([this] { return !composed->dictation.active.get(); });
        runtime.shutdown();
        dispatcher.reset();
        app = nullptr;
        composed.reset();
    }

    static app::Timings test_timings() {
        app::Timings timings;
        timings.result_deadline = std::chrono::seconds(4);
        timings.request_limit = std::chrono::seconds(5);
        timings.stream_open = std::chrono::seconds(2);
        // Above the longest wait for the ready message that a test means to outlast (4 s).
        timings.stream_ready = std::chrono::seconds(6);
        timings.overlay_hide = std::chrono::milliseconds(200);
        return timings;
    }

    std::shared_ptr<CountingCaptureSource>
    use_source(dictation::SyntheticCaptureSource::Options options) {
        source = std::make_shared<CountingCaptureSource>(std::move(options));
        composed->capture_source = source;
        return source;
    }

    Result<nlohmann::json> command(std::string_view name) {
        std::promise<Result<nlohmann::json>> answer;
        auto future = answer.get_future();
        dispatcher->dispatch(name, nlohmann::json::object(),
                             [&answer](Result<nlohmann::json> reply) { answer.set_value(reply); });
        return future.get();
    }

    template <typename Awaitable> auto run(Awaitable task) {
        return boost::asio::co_spawn(app->executor(), std::move(task), boost::asio::use_future)
            .get();
    }

    // Fetches the allowance into the quota snapshot, as the periodic refresh would.
    void refresh_quota() {
        ASSERT_TRUE(run(auth::refresh_account(*app, composed->service_client, composed->account))
                        .has_value());
    }

    // Starts a dictation and waits until its session has ended; answers the published snapshots.
    std::vector<nlohmann::json> dictate(const std::function<void()>& meanwhile = {}) {
        platform.shell.clear_events();
        const auto started = command("start_dictation");
        EXPECT_TRUE(started.has_value()) << started.error().text();
        if (meanwhile) {
            meanwhile();
        }
        EXPECT_TRUE(eventually([this] { return !composed->dictation.active.get(); }))
            << "the dictation did not end";
        return snapshots();
    }

    std::vector<nlohmann::json> snapshots() {
        std::vector<nlohmann::json> out;
        for (const auto& event : platform.shell.events_named(app::events::dictation_state)) {
            out.push_back(event.payload);
        }
        return out;
    }
    static std::vector<std::string> phases(const std::vector<nlohmann::json>& snapshots) {
        std::vector<std::string> out;
        for (const auto& snapshot : snapshots) {
            out.push_back(snapshot["phase"].get<std::string>());
        }
        return out;
    }
    bool published_phase(std::string_view phase) {
        for (const auto& snapshot : snapshots()) {
            if (snapshot["phase"] == phase) {
                return true;
            }
        }
        return false;
    }

    std::filesystem::path pending_file() const { return settings_folder / "pending-result.json"; }

    TempFolder folder;
    std::filesystem::path settings_folder = folder.path();
    platform::FakePlatform platform{settings_folder};
    std::shared_ptr<CountingCaptureSource> source;
    std::unique_ptr<program::Application> composed;
    app::App* app = nullptr;
    std::unique_ptr<app::CommandDispatcher> dispatcher;
    // Declared last so it ends first: its threads stop while everything they use still exists.
    app::Runtime runtime;
};

} // namespace voxlet::testing
