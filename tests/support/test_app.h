#pragma once

#include "app/app.h"
#include "app/command_dispatcher.h"
#include "app/runtime.h"
#include "platform/fake/fake_platform.h"
#include "program/commands.h"
#include "program/lifecycle.h"
#include "program/make_app.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

namespace voxlet::testing {

// An application over fakes with a runtime of its own. A test arranges the fakes and the files
// first: `start()` composes the application (which loads the settings folder's files) and runs the
// setup step; `compose()` alone is for a test that needs no setup. `adjust` changes the timing
// table for a test that needs one wait longer or shorter.
struct TestApp {
    explicit TestApp(const std::function<void(app::Timings&)>& adjust = {})
        : fakes(folder.path() / "settings") {
        timings.overlay_hide = std::chrono::milliseconds(50);
        if (adjust) {
            adjust(timings);
        }
    }
    ~TestApp() { runtime.shutdown(); }

    Status compose() {
        auto made = program::make_app(fakes.facilities(), runtime.executor(),
                                      runtime.blocking_executor(), timings, addresses);
        if (!made) {
            return made.error();
        }
        composed = std::move(*made);
        application = &composed->app;
        dispatcher = std::make_unique<app::CommandDispatcher>(
            *application, program::application_commands(*composed));
        return {};
    }

    Status start(program::LaunchOptions options = {}) {
        if (auto made = compose(); !made) {
            return made;
        }
        return program::run_setup(*composed, options);
    }

    // Runs a command and waits for its answer (async commands answer from the runtime).
    Result<nlohmann::json> call(std::string_view name,
                                const nlohmann::json& args = nlohmann::json::object()) {
        // Shared with the callback, because a command may answer after this call has given up; a
        // promise on the stack would be gone by then. A command must answer only once, as a second
        // set_value throws.
        auto answer = std::make_shared<std::promise<Result<nlohmann::json>>>();
        auto future = answer->get_future();
        dispatcher->dispatch(
            name, args, [answer](Result<nlohmann::json> r) { answer->set_value(std::move(r)); });
        if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the command " << name << " did not answer";
            return fail("no answer");
        }
        return future.get();
    }

    std::filesystem::path settings_folder() const { return folder.path() / "settings"; }
    settings::SettingsState& settings() { return composed->settings; }
    dictation::DictationState& dictation() { return composed->dictation; }

    TempFolder folder;
    platform::FakePlatform fakes;
    app::Timings timings;
    app::ServiceAddresses addresses{"https://api.example.test", "https://site.example.test", ""};
    // The program's own runtime, one worker: a task that blocks it shows here as a hang.
    app::Runtime runtime;
    // Empty until `compose()` or `start()`.
    std::unique_ptr<program::Application> composed;
    // The handle inside `composed`, which the features' functions take.
    app::App* application = nullptr;
    std::unique_ptr<app::CommandDispatcher> dispatcher;
};

} // namespace voxlet::testing
