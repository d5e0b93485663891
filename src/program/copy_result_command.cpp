#include "program/copy_result_command.h"

#include "app/app.h"
#include "dictation/manual_result.h"
#include "output/clipboard_write.h"
#include "telemetry/usage_events.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace voxlet::program {

namespace {

namespace asio = boost::asio;
using nlohmann::json;

// Copies the last result's text; with `resultId`, only if that result is still the last one.
Result<json> copy_result(app::App& app, telemetry::UsageEvents& events,
                         dictation::DictationState& dictation_state, const json& args) {
    const auto last = dictation_state.last_result.get();
    if (!last) {
        return fail("There is no text to copy yet.");
    }
    if (const auto wanted = args.find("resultId"); wanted != args.end()) {
        if (last->id.empty() || last->id != wanted->get<std::string>()) {
            return fail("The result changed. Copy the current text instead.");
        }
    }
    const std::string copied_text = last->text;
    const auto written = output::write_clipboard_text(app.platform().clipboard, copied_text);
    telemetry::send_usage_event(app, events, "clipboard_copy",
                                written ? json{{"status", "copied"}, {"code", "none"}}
                                        : json{{"status", "failed"}, {"code", "clipboard_failed"}});
    if (!written) {
        return written.error();
    }
    const auto settled =
        dictation::settle_manual_result(dictation_state, *last, dictation::ManualClose::Copied);
    if (settled.done) {
        dictation::finish_manual_result(app, dictation_state, settled.sequence);
    }
    return json(nullptr);
}

// A coroutine with its arguments by value, so they live in its own frame on the other pool.
asio::awaitable<Result<json>> copy_result_task(app::App& app, telemetry::UsageEvents& events,
                                               dictation::DictationState& dictation_state,
                                               json args) {
    auto answer = copy_result(app, events, dictation_state, args);
    co_return answer;
}

} // namespace

std::vector<app::Command> output_commands(telemetry::UsageEvents& events,
                                          dictation::DictationState& dictation_state) {
    using enum app::ArgType;
    namespace asio = boost::asio;
    return {
        // Asynchronous, on the pool for blocking work: the clipboard write waits for the
        // user-interface thread, so it must not run there nor hold up the runtime's workers.
        {"copy_result",
         {{"resultId", Text, app::ArgPresence::Optional}},
         app::AsyncHandler([&events, &dictation_state](app::App& app,
                                                       json args) -> asio::awaitable<Result<json>> {
             auto task = copy_result_task(app, events, dictation_state, std::move(args));
             auto answer = co_await asio::co_spawn(app.blocking_executor(), std::move(task),
                                                   asio::use_awaitable);
             co_return answer;
         })},
    };
}

} // namespace voxlet::program
