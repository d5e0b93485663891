/*
 * Makes dictations fail or cancels them, then checks what the user is told and what the service is
 * left holding. Tests set switches or faults on the local service, or give the program an audio
 * source that fails, then let dictate() run a whole dictation and read the snapshots it returns. A
 * callback passed to dictate() acts in the middle of the run, which is how the cancels are timed.
 * The service's records show whether the dictation was deleted, and the pending id and file show
 * whether the program still holds on to it.
 */
#include "dictation_fixture.h"

namespace voxlet::testing {
namespace {

using boost::beast::http::verb;
using nlohmann::json;

using Failures = DictationFixture;

json dictation_records() {
    return service_dictations();
}

// The code of the last `dictation_client_failed` event the service received.
std::string last_failure_code() {
    // A later match overwrites an earlier one. With no match the code stays empty, so a caller
    // polling for a given code keeps waiting until the event has arrived.
    std::string code;
    for (const auto& event : usage_events()) {
        if (event["body"]["event"] == "dictation_client_failed") {
            code = event["body"]["code"].get<std::string>();
        }
    }
    return code;
}

TEST_F(Failures, EachWireFailureHasItsSentenceAndCleansUpTheServiceSide) {
    // None means the service must hold no dictation at all, because a fault took the place of the
    // create. Deleted means it made exactly one and the client has deleted it.
    enum class ServiceSide { None, Deleted };
    struct Case {
        const char* name;
        json switches;
        json fault;
        std::string sentence;
        ServiceSide service_side;
        // Coarser than the sentence: a stream address that cannot be verified, a refused handshake
        // and a slow one all give network_error.
        std::string code;
    };
    // The switches are sent for every row, so a row without any has an empty object; the fault is
    // added only when it is not null. Rows that fault the create end in None, while rows that
    // spoil the stream let the create succeed first and end in Deleted.
    const std::vector<Case> cases{
        {"create refused",
         json::object(),
         {{"method", "POST"},
          {"path", "/desktop/dictations"},
          {"status", 503},
          {"body",
           R"({"error":"busy","error_description":"Dictation is paused for maintenance."})"}},
         "Dictation is paused for maintenance.",
         ServiceSide::None,
         "dictation_failed"},
        {"create unreachable twice",
         json::object(),
         {{"method", "POST"}, {"path", "/desktop/dictations"}, {"close", true}},
         "Could not reach Voxlet. Check your connection.",
         ServiceSide::None,
         "network_error"},
        {"create without id",
         json::object(),
         {{"method", "POST"},
          {"path", "/desktop/dictations"},
          {"status", 201},
          {"body", R"({"stream_url":"wss://127.0.0.1/desktop/stream/x"})"}},
         "The service returned an invalid recording session.",
         ServiceSide::None,
         "dictation_failed"},
        {"id that is not 32 hexadecimal digits",
         json::object(),
         {{"method", "POST"},
          {"path", "/desktop/dictations"},
          {"status", 201},
          {"body",
           R"({"id":"../../desktop/quota","stream_url":"wss://127.0.0.1/desktop/stream/x"})"}},
         "The service returned an invalid recording session.",
         ServiceSide::None,
         "dictation_failed"},
        {"stream url not wss",
         {{"stream_url", "ws://{host}:{port}/desktop/stream/{id}"}},
         nullptr,
         "The recording connection could not be verified.",
         ServiceSide::Deleted,
         "network_error"},
        {"stream url with query",
         {{"stream_url", "wss://{host}:{port}/desktop/stream/{id}?a=1"}},
         nullptr,
         "The recording connection could not be verified.",
         ServiceSide::Deleted,
         "network_error"},
        {"stream url other host",
         {{"stream_url", "wss://localhost:{port}/desktop/stream/{id}"}},
         nullptr,
         "The recording connection could not be verified.",
         ServiceSide::Deleted,
         "network_error"},
        {"stream url unparsable",
         {{"stream_url", "wss://{host}:{port}/desktop/stream/{id} x"}},
         nullptr,
         "Invalid recording connection.",
         ServiceSide::Deleted,
         "network_error"},
        {"handshake refused",
         json::object(),
         {{"method", "GET"}, {"path", "/desktop/stream/*"}, {"status", 500}},
         "Could not open the recording connection. Check your connection and firewall.",
         ServiceSide::Deleted,
         "network_error"},
        {"handshake too slow",
         json::object(),
         {{"method", "GET"}, {"path", "/desktop/stream/*"}, {"delay_ms", 4000}, {"times", 1}},
         "The recording connection timed out.",
         ServiceSide::Deleted,
         "network_error"},
        {"not ready",
         {{"stream_mode", "not_ready"}},
         nullptr,
         "The recording session was not ready. Please try again.",
         ServiceSide::Deleted,
         "dictation_failed"},
        {"ready too late",
         {{"ready_delay_ms", 8000}},
         nullptr,
         "The recording session was not ready. Please try again.",
         ServiceSide::Deleted,
         "dictation_failed"},
        {"binary instead of ready",
         {{"stream_mode", "not_ready"}, {"stream_first_message_hex", "c328ff"}},
         nullptr,
         "The recording session was not ready. Please try again.",
         ServiceSide::Deleted,
         "dictation_failed"},
        // A hostile first message: nested too deep to copy safely, or larger than any message of
        // the service.
        {"deeply nested ready",
         {{"stream_mode", "not_ready"},
          {"stream_first_message",
           R"({"type":"ready","x":)" + std::string(60'000, '[') + std::string(60'000, ']') + "}"}},
         nullptr,
         "The recording session was not ready. Please try again.",
         ServiceSide::Deleted,
         "dictation_failed"},
        {"oversized ready",
         {{"stream_mode", "not_ready"},
          {"stream_first_message",
           R"({"type":"ready","padding":")" + std::string(200'000, 'x') + R"("})"}},
         nullptr,
         "The recording session was not ready. Please try again.",
         ServiceSide::Deleted,
         "dictation_failed"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Clears what the previous row left, so the counts of records and create requests below
        // belong to this row alone.
        service().reset();
        service().set_switches(test.switches);
        if (!test.fault.is_null()) {
            service().add_fault(test.fault);
        }
        use_source({.stop_after_bytes = 64000});
        const auto published = dictate();
        ASSERT_FALSE(published.empty());
        EXPECT_EQ(published.back(), (json{{"phase", "error"}, {"message", test.sentence}}));
        // Read once, without waiting: the delete has to be done by the time dictate() returns.
        const auto records = dictation_records();
        if (test.service_side == ServiceSide::None) {
            EXPECT_TRUE(records.empty()) << records.dump();
        } else {
            ASSERT_EQ(records.size(), 1U);
            EXPECT_EQ(records[0]["deleted"], true);
        }
        // No row gets past the set-up of the stream, so nothing is left to recover. A pending id
        // would make the next row's start be refused.
        EXPECT_FALSE(composed->dictation.pending_id.get());
        EXPECT_FALSE(std::filesystem::exists(pending_file()));
        // The event travels apart from the dictation and may reach the service after dictate() has
        // returned, so it is polled for.
        EXPECT_TRUE(eventually([&] { return last_failure_code() == test.code; }))
            << last_failure_code();
        if (test.sentence == "Could not reach Voxlet. Check your connection.") {
            // The create request was sent once more before giving up, and only once: the
            // client does not resend it by itself when a kept-alive connection turns out dead.
            EXPECT_EQ(service().requests_to("/desktop/dictations", "POST").size(), 2U);
        }
    }
    // A create that goes unanswered once is sent again and the dictation goes on.
    service().reset();
    // With times at 1 only the first POST is cut off and the second is served, which gives two
    // requests and one successful dictation.
    service().add_fault(
        {{"method", "POST"}, {"path", "/desktop/dictations"}, {"close", true}, {"times", 1}});
    use_source({.stop_after_bytes = 16000});
    EXPECT_EQ(dictate().back()["phase"], "success");
    EXPECT_EQ(service().requests_to("/desktop/dictations", "POST").size(), 2U);
}

// Both the create and the microphone fail, and the last snapshot must name the microphone
// whichever failure is known first. The fault has no times limit, so it covers both rounds. In the
// 400 ms round the connection error is there first and must not become the final word before the
// source has reported.
TEST_F(Failures, MicrophoneFailureWinsOverTheConnection) {
    service().add_fault({{"method", "POST"}, {"path", "/desktop/dictations"}, {"close", true}});
    // Also when the microphone says so only after the set-up has already failed.
    for (const auto open_delay : {std::chrono::milliseconds(0), std::chrono::milliseconds(400)}) {
        use_source({.start_delay = open_delay,
                    .fail_to_open = Sentence("Could not open the microphone. Check its system "
                                             "permission.")});
        const auto published = dictate();
        EXPECT_EQ(published.back()["message"],
                  "Could not open the microphone. Check its system permission.")
            << "microphone reporting after " << open_delay.count() << " ms";
    }
}

// The source breaks after 48000 bytes, a second and a half of audio, when the dictation already
// exists on the service and so has to be deleted there.
TEST_F(Failures, CaptureFailureWhileStreamingDeletesTheDictation) {
    use_source({.fail_after_bytes = 48000});
    const auto published = dictate();
    EXPECT_EQ(published.back()["message"],
              "Microphone disconnected. Check your input device and permissions.");
    const auto records = dictation_records();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0]["deleted"], true);
}

// The create is held for 1500 ms and the cancel arrives while it is unanswered. The service still
// makes the dictation, and its id comes only with the late answer, so the client has to wait for
// that answer before it can delete.
TEST_F(Failures, CancelBeforeTheCreateResponsePublishesIdleThenError) {
    service().add_fault(
        {{"method", "POST"}, {"path", "/desktop/dictations"}, {"delay_ms", 1500}, {"times", 1}});
    const auto published = dictate([&] {
        // The service lists a request before answering it, so this finds the POST while the answer
        // is still delayed. A failing ASSERT in a lambda leaves only the lambda, and then no
        // cancel is sent.
        ASSERT_TRUE(eventually(
            [] { return !service().requests_to("/desktop/dictations", "POST").empty(); }));
        command("cancel_dictation");
    });
    const auto seen = phases(published);
    ASSERT_GE(seen.size(), 3U);
    EXPECT_EQ(seen[seen.size() - 2], "idle");
    EXPECT_EQ(published.back()["message"], "Recording cancelled. No audio time was used.");
    // A cancel must not take the path of a normal stop, which publishes uploading.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "uploading"), 0);
    const auto records = dictation_records();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0]["deleted"], true);
    EXPECT_TRUE(eventually([] { return last_failure_code() == "cancelled"; }));
}

TEST_F(Failures, CancelWhileRecordingShowsOnlyTheError) {
    const auto published = dictate([&] {
        ASSERT_TRUE(eventually([] {
            const auto records = dictation_records();
            // The check for an empty list comes first because there is no record until the create
            // is through. More than zero bytes shows that the stream is open and audio is flowing.
            return !records.empty() && records[0]["audio"]["bytes"].get<int>() > 0;
        }));
        command("cancel_dictation");
    });
    const auto seen = phases(published);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "idle"), 0);
    EXPECT_EQ(
        published.back(),
        (json{{"phase", "error"}, {"message", "Recording cancelled. No audio time was used."}}));
    EXPECT_EQ(dictation_records()[0]["deleted"], true);
    EXPECT_FALSE(std::filesystem::exists(pending_file()));
}

// After the finish the service has the complete audio, so a cancel gives another sentence and
// keeps the pending id and file, although the service marks the dictation deleted. With no_result
// the service stays silent, which holds the program in transcribing until the cancel.
TEST_F(Failures, CancelAfterTheFinishKeepsThePendingResult) {
    service().set_switches({{"stream_mode", "no_result"}});
    use_source({.stop_after_bytes = 16000});
    const auto published = dictate([&] {
        ASSERT_TRUE(eventually([&] { return published_phase("transcribing"); }));
        command("cancel_dictation");
    });
    EXPECT_EQ(published.back()["message"],
              "Dictation cancelled. Completed audio may already have used time.");
    const auto records = dictation_records();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0]["deleted"], true);
    EXPECT_EQ(composed->dictation.pending_id.get(), records[0]["id"].get<std::string>());
    EXPECT_TRUE(std::filesystem::exists(pending_file()));
}

} // namespace
} // namespace voxlet::testing
