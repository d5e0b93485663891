/*
 * Checks that CommandDispatcher turns an exception from a handler into one error reply and goes on
 * serving commands. A single dispatcher gets three commands that throw, in synchronous and
 * asynchronous handlers, and one that works. The working one is sent last, to show that the
 * dispatcher is still usable.
 */
#include "support/test_app.h"

#include <stdexcept>

using nlohmann::json;
using voxlet::Result;
using voxlet::testing::TestApp;
namespace app = voxlet::app;

namespace {

// A handler with a bug throws; the caller still gets exactly one answer and the process goes on.
TEST(CommandDispatcher, AThrowingHandlerAnswersTheInternalErrorSentence) {
    TestApp t;
    ASSERT_TRUE(t.start());
    std::vector<app::Command> commands;
    commands.push_back(
        {"throws_error", {}, app::SyncHandler([](app::App&, const json&) -> Result<json> {
             throw std::runtime_error("bug");
         })});
    // An int is not a std::exception, so a catch clause for that type alone would miss it.
    commands.push_back({"throws_other",
                        {},
                        app::SyncHandler([](app::App&, const json&) -> Result<json> { throw 7; })});
    commands.push_back(
        {"throws_async",
         {},
         app::AsyncHandler([](app::App&, json) -> boost::asio::awaitable<Result<json>> {
             throw std::runtime_error("bug");
             // Never reached, but co_return makes the lambda a coroutine, so the exception comes
             // out when the result is awaited and not at the call.
             co_return json();
         })});
    commands.push_back({"works", {}, app::SyncHandler([](app::App&, const json&) -> Result<json> {
                            return json("fine");
                        })});
    app::CommandDispatcher dispatcher(*t.application, std::move(commands));

    for (const char* name : {"throws_error", "throws_other", "throws_async"}) {
        SCOPED_TRACE(name);
        std::promise<Result<json>> answer;
        auto future = answer.get_future();
        std::atomic<int> replies{0};
        dispatcher.dispatch(name, json::object(), [&](Result<json> reply) {
            // A second set_value would throw, so further replies are just counted for the check
            // below.
            if (++replies == 1) {
                answer.set_value(std::move(reply));
            }
        });
        ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        const auto reply = future.get();
        ASSERT_FALSE(reply.has_value());
        EXPECT_EQ(reply.error().text(), "Voxlet ran into an internal error. Try again.");
        EXPECT_EQ(replies.load(), 1);
    }
    // Reading this right after dispatch relies on a synchronous handler answering before dispatch
    // returns.
    std::optional<Result<json>> fine;
    dispatcher.dispatch("works", json::object(), [&](Result<json> reply) { fine = reply; });
    ASSERT_TRUE(fine && fine->has_value());
    EXPECT_EQ(**fine, "fine");
}

} // namespace
