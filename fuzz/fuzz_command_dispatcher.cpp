// Commands from the pages, with any name and arguments, over the in-memory facilities: every
// command is answered exactly once and no exception leaves the dispatcher.
#include "app/app.h"
#include "app/command_dispatcher.h"
#include "app/runtime.h"
#include "dictation/commands.h"
#include "fuzz_input.h"
#include "platform/fake/fake_platform.h"
#include "program/commands.h"
#include "program/lifecycle.h"
#include "program/make_app.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <unistd.h>

using namespace voxlet;

namespace {

struct Harness {
    Harness()
        : folder(std::filesystem::temp_directory_path() /
                 ("voxlet-fuzz-commands-" + std::to_string(getpid()))),
          fakes(folder) {
        app::Timings timings;
        timings.overlay_hide = std::chrono::milliseconds(20);
        timings.sign_in_limit = std::chrono::seconds(1);
        timings.request_limit = std::chrono::seconds(1);
        // Nothing listens on port 1: a request fails at once instead of reaching a network.
        composed = program::make_app(
                       fakes.facilities(), runtime.executor(), runtime.blocking_executor(), timings,
                       app::ServiceAddresses{"https://127.0.0.1:1", "https://127.0.0.1:1", ""})
                       .value();
        application = &composed->app;
        auto commands = program::application_commands(*composed);
        std::ranges::move(dictation::automation_commands(composed->settings, composed->dictation),
                          std::back_inserter(commands));
        for (const auto& command : commands) {
            names.emplace_back(command.name);
        }
        dispatcher = std::make_unique<app::CommandDispatcher>(*application, std::move(commands));
        fuzz::require(program::run_setup(*composed, {}).has_value(), "the setup step runs");
    }

    std::filesystem::path folder;
    platform::FakePlatform fakes;
    app::Runtime runtime{2, 1};
    std::unique_ptr<program::Application> composed;
    app::App* application = nullptr;
    std::unique_ptr<app::CommandDispatcher> dispatcher;
    std::vector<std::string> names;
};

Harness& harness() {
    // Never destroyed: the runtime's threads may still answer while the process ends.
    static auto* made = new Harness();
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    auto& h = harness();
    // The first byte picks a known command, or (past the list) takes the name from the input.
    auto [name_text, args_text] = fuzz::split_at_nul(fuzz::as_text(data + 1, size - 1));
    std::string name = data[0] < h.names.size() ? h.names[data[0]] : std::string(name_text);
    if (data[0] < h.names.size() && args_text.empty()) {
        args_text = name_text;
    }
    // Arguments as the pages send them: JSON, or the text itself when it is none.
    auto args = nlohmann::json::parse(args_text, nullptr, false);
    if (args.is_discarded()) {
        args = std::string(args_text);
    }

    struct Answers {
        std::atomic<int> count{0};
        std::promise<void> first;
    };
    auto answers = std::make_shared<Answers>();
    h.dispatcher->dispatch(name, args, [answers](Result<nlohmann::json> reply) {
        fuzz::require(answers->count.fetch_add(1) == 0, "a command is answered once");
        if (!reply) {
            fuzz::require(!reply.error().text().empty(), "a refusal has a sentence");
        }
        answers->first.set_value();
    });
    const auto answered = answers->first.get_future().wait_for(std::chrono::seconds(5));
    fuzz::require(answered == std::future_status::ready, "a command is answered");
    return 0;
}
