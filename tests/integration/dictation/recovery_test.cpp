/*
 * Follows a dictation whose recording was finished but whose result did not come back over the
 * stream. The program first polls the service for it; when that fails too, it keeps the id in the
 * pending file and refuses a new start until the result is recovered or discarded. Most tests get
 * there with the no_result switch and a fault on the polls, run dictate(), then send the recover
 * or discard command and compare the snapshots, the file and the service's records.
 */
#include "dictation_fixture.h"

#include <fstream>

namespace voxlet::testing {
namespace {

using boost::beast::http::verb;
using nlohmann::json;

using Recovery = DictationFixture;

std::vector<std::int64_t> arrival_times(const std::vector<json>& requests) {
    std::vector<std::int64_t> times;
    for (const auto& request : requests) {
        times.push_back(request["received_at_ms"].get<std::int64_t>());
    }
    return times;
}

// The trailing slash leaves out the create path, and the GET test leaves out the deletes, so what
// remains are requests for one dictation's result.
std::vector<json> result_polls() {
    std::vector<json> polls;
    for (const auto& request : service().control(verb::get, "/control/requests")) {
        const auto path = request["path"].get<std::string>();
        if (request["method"] == "GET" && path.starts_with("/desktop/dictations/")) {
            polls.push_back(request);
        }
    }
    return polls;
}

// The stream closes right after the finish, so the transcript can only come from polling, and a
// failed poll must lead to another one instead of ending the dictation.
TEST_F(Recovery, LostStreamAfterFinishSwitchesToPolling) {
    service().set_switches({{"stream_mode", "close_after_finish"}});
    // The first two polls find the service failing; the third gets the result.
    service().add_fault(
        {{"method", "GET"}, {"path", "/desktop/dictations/*"}, {"status", 500}, {"times", 2}});
    use_source({.stop_after_bytes = 16000});
    const auto published = dictate();
    ASSERT_EQ(published.back()["phase"], "success") << published.back().dump();
    EXPECT_FALSE(published.back()["text"].get<std::string>().empty());
    const auto times = arrival_times(result_polls());
    ASSERT_EQ(times.size(), 3U);
    for (std::size_t i = 1; i < times.size(); ++i) {
        // Only the gaps between polls are bounded, not the time to the first. Three polls give two
        // gaps, and the lower bound catches a client that retries at once.
        EXPECT_GE(times[i] - times[i - 1], 590) << "poll " << i;
        EXPECT_LT(times[i] - times[i - 1], 1500) << "poll " << i;
    }
    EXPECT_FALSE(std::filesystem::exists(pending_file()));
}

// Neither the stream nor the polls give a result, so the dictation ends with a pending one. The
// test then walks through what that state allows: no new start, a discard that fails and changes
// nothing, one recovery, and no second.
TEST_F(Recovery, UnansweredFinishLeavesAPendingResultToRecoverOrDiscard) {
    service().set_switches({{"stream_mode", "no_result"}});
    service().add_fault({{"method", "GET"}, {"path", "/desktop/dictations/*"}, {"status", 500}});
    use_source({.stop_after_bytes = 16000});
    const auto published = dictate();
    EXPECT_EQ(published.back(),
              (json{{"phase", "error"},
                    {"message", "The result could not be delivered yet. Use Recover last result "
                                "before starting another recording."}}));
    const auto record = service_dictations()[0];
    EXPECT_GE(record["audio"]["pings"].get<int>(), 1);
    ASSERT_TRUE(std::filesystem::exists(pending_file()));
    EXPECT_EQ(json::parse(std::ifstream(pending_file())), (json{{"id", record["id"]}}));

    EXPECT_EQ(command("start_dictation").error().text(),
              "Recover or discard the pending result before starting another recording.");

    // A failing service keeps the pending result for later.
    service().control(verb::delete_, "/control/http-faults");
    // The faults on the polls were removed just before, so here only the delete fails.
    service().add_fault({{"method", "DELETE"}, {"path", "/desktop/dictations/*"}, {"status", 500}});
    EXPECT_EQ(command("discard_result").error().text(), "Could not cancel the pending dictation.");
    EXPECT_TRUE(std::filesystem::exists(pending_file()));
    service().control(verb::delete_, "/control/http-faults");

    // With output set to Insert a normal dictation would be typed; the delivery below shows that a
    // recovered one is neither typed nor copied.
    composed->settings.values.with(
        [](auto& settings) { settings.output = voxlet::settings::Output::Insert; });
    platform.shell.clear_events();
    ASSERT_TRUE(command("recover_result").has_value());
    const auto recovered = snapshots();
    ASSERT_EQ(phases(recovered), (std::vector<std::string>{"transcribing", "success"}));
    EXPECT_EQ(recovered.back()["delivery"],
              (json{{"inserted", false}, {"copied", false}, {"message", "recovered"}}));
    EXPECT_EQ(recovered.back()["id"], record["id"]);
    EXPECT_FALSE(std::filesystem::exists(pending_file()));
    EXPECT_EQ(command("recover_result").error().text(),
              "There is no pending recording to recover.");
}

TEST_F(Recovery, WaitingForTheResultPingsOnlyAfterQuiet) {
    // The service answers every ping with a pong, as a WebSocket peer must; a pong shows the
    // service is there and is not answered with another ping.
    service().set_switches({{"stream_mode", "no_result"}});
    service().add_fault({{"method", "GET"}, {"path", "/desktop/dictations/*"}, {"status", 500}});
    use_source({.stop_after_bytes = 16000});
    (void)dictate();
    const auto pings = service_dictations()[0]["audio"]["pings"].get<int>();
    // A 4-second wait with 2 seconds of quiet between pings leaves room for two.
    const auto allowed = test_timings().result_deadline / app::Timings{}.stream_ping;
    EXPECT_GE(pings, 1);
    EXPECT_LE(pings, allowed + 1);
}

TEST_F(Recovery, DiscardDeletesThePendingDictation) {
    service().set_switches({{"stream_mode", "no_result"}});
    service().add_fault({{"method", "GET"}, {"path", "/desktop/dictations/*"}, {"status", 500}});
    use_source({.stop_after_bytes = 16000});
    (void)dictate();
    ASSERT_TRUE(std::filesystem::exists(pending_file()));
    platform.shell.clear_events();
    ASSERT_TRUE(command("discard_result").has_value());
    EXPECT_EQ(snapshots().back(), (json{{"phase", "idle"}}));
    EXPECT_EQ(service_dictations()[0]["deleted"], true);
    EXPECT_FALSE(std::filesystem::exists(pending_file()));
    // Nothing pending: idle again, without a request.
    service().control(verb::post, "/control/clear");
    // A discard with nothing pending succeeds too, so callers need not check first.
    ASSERT_TRUE(command("discard_result").has_value());
    EXPECT_TRUE(service().control(verb::get, "/control/requests").empty());
}

} // namespace
} // namespace voxlet::testing
