/*
 * Runs dictations that mostly succeed and checks that the service got exactly the right audio, for
 * the right length of time. A synthetic source plays a known tone at 32000 bytes a second, and the
 * service answers with the count and checksum of the bytes it received, so comparing that text
 * with digest_of_tone() proves that nothing was lost, repeated or reordered. Other tests vary when
 * the stream becomes ready, the allowance and the stream's own limit, and the last one covers
 * permission reports.
 */
#include "dictation_fixture.h"

#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/crc.hpp>

#include <cstdio>
#include <future>
#include <set>
#include <string>

namespace voxlet::testing {
namespace {

using boost::beast::http::verb;
using nlohmann::json;
using Options = dictation::SyntheticCaptureSource::Options;

// The digest transcriber's text for the first `bytes` bytes of the synthetic tone.
std::string digest_of_tone(std::uint64_t bytes) {
    // Computes the text afresh from the same tone generator instead of storing it. It matches only
    // because main.cpp starts the service with the digest transcriber.
    const auto audio = dictation::SyntheticCaptureSource::tone_bytes(bytes);
    boost::crc_32_type crc;
    crc.process_bytes(audio.data(), audio.size());
    // Eight hexadecimal digits, padded with zeros, and the terminator.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", crc.checksum());
    return "bytes=" + std::to_string(bytes) + " crc32=" + hex;
}

json only_dictation() {
    const auto all = service_dictations();
    // An ASSERT cannot be used in a function that returns a value, so a wrong count is recorded
    // here and the caller goes on with the first record, or with an empty object when there is
    // none.
    EXPECT_EQ(all.size(), 1U) << all.dump();
    return all.empty() ? json::object() : all[0];
}

using Dictation = DictationFixture;

TEST_F(Dictation, DeliversTheTranscriptOfEveryByteInOrder) {
    use_source({.stop_after_bytes = 64000});
    // Started from another program (the shortcut), so the text is typed there.
    auto main = platform.shell.window("main");
    main.focused = false;
    platform.shell.set_window("main", main);
    const auto published = dictate();
    // This has to be an ASSERT: the indexes 1, 3 and 4 used below rely on exactly these five
    // snapshots. The replace handler keeps dump() from throwing when the text is not valid UTF-8.
    ASSERT_EQ(phases(published), (std::vector<std::string>{"connecting", "recording", "uploading",
                                                           "transcribing", "success"}))
        << published.back().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const auto request_id = published[0]["request_id"].get<std::string>();
    EXPECT_EQ(request_id.size(), 36U);
    EXPECT_EQ(published[1],
              (json{{"phase", "recording"}, {"max_seconds", 120}, {"request_id", request_id}}));
    const auto record = only_dictation();
    // The recording snapshot above has the request id but no dictation id; the service's id is
    // shown here.
    EXPECT_EQ(published[3], (json{{"phase", "transcribing"}, {"id", record["id"]}}));
    const auto& success = published[4];
    EXPECT_EQ(success["text"], digest_of_tone(64000));
    EXPECT_EQ(success["id"], record["id"]);
    EXPECT_EQ(success["delivery"],
              (json{{"inserted", true}, {"copied", false}, {"message", "ready"}}));
    EXPECT_EQ(platform.keyboard.typed, digest_of_tone(64000)) << "typed where the start was";
    EXPECT_EQ(success["billed_seconds"], 2);
    EXPECT_EQ(record["request"]["request_id"], request_id);
    EXPECT_EQ(record["audio"]["finish_received"], true);
    EXPECT_FALSE(std::filesystem::exists(pending_file()));
    EXPECT_FALSE(composed->dictation.pending_id.get());

    // Usage events reach the service with the dictation's identity.
    ASSERT_TRUE(eventually([] { return usage_events().size() >= 2; }));
    std::map<std::string, json> by_name;
    for (const auto& event : usage_events()) {
        // If an event came twice, the later body would replace the earlier one.
        by_name[event["body"]["event"].get<std::string>()] = event["body"];
    }
    ASSERT_TRUE(by_name.contains("dictation_capture_ready"));
    EXPECT_EQ(by_name["dictation_capture_ready"]["request_id"], request_id);
    EXPECT_TRUE(by_name["dictation_capture_ready"]["duration_ms"].is_number_integer());
    ASSERT_TRUE(by_name.contains("dictation_delivered"));
    EXPECT_EQ(by_name["dictation_delivered"]["request_id"], request_id);
    EXPECT_EQ(by_name["dictation_delivered"]["status"], "inserted");
    EXPECT_EQ(by_name["dictation_delivered"]["code"], "none");
    EXPECT_TRUE(by_name["dictation_delivered"]["duration_ms"].is_number_integer());

    // Level events are thinned: the source sends one every 20 ms.
    const auto levels = platform.shell.events_named(app::events::audio_level);
    // 64000 bytes in chunks of 640 make 100 chunks, one every 20 ms, so without thinning about 100
    // level events would be seen here.
    EXPECT_GT(levels.size(), 5U);
    EXPECT_LT(levels.size(), 40U);
}

TEST_F(Dictation, TypingThatWaitsHoldsUpNoOtherTask) {
    use_source({.stop_after_bytes = 16000});
    auto main = platform.shell.window("main");
    main.focused = false;
    platform.shell.set_window("main", main);
    // Typing waits like a display server that is slow to answer, until the test lets it go on.
    std::promise<void> typing;
    // Two signals in opposite directions: typing tells the test that the hook was entered, and
    // release lets the hook return. A promise can be set only once, so the hook must run only
    // once.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    platform.keyboard.while_typing = [&typing, released] {
        typing.set_value();
        released.wait();
    };
    platform.shell.clear_events();
    // The command is sent directly because dictate() returns only after the dictation has ended,
    // and this one cannot end before the test releases the typing.
    ASSERT_TRUE(command("start_dictation"));
    const bool typing_began =
        typing.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Meanwhile every other task goes on: one posted to the runtime runs at once.
    auto ran = boost::asio::post(app->executor(), boost::asio::use_future([] { return true; }));
    // The hook is still blocked at this point, so a task that runs now did not need the typing to
    // end.
    const bool other_task_ran =
        typing_began && ran.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Released before the assertions, because a failed ASSERT returns from the test, and the hook
    // would still be waiting while the promise it refers to is destroyed.
    release.set_value();
    ASSERT_TRUE(typing_began) << "the transcript was never typed";
    EXPECT_TRUE(other_task_ran) << "a task waited for the typing to end";
    ASSERT_TRUE(eventually([this] { return !composed->dictation.active.get(); }));
    EXPECT_EQ(snapshots().back()["phase"], "success");
    EXPECT_EQ(snapshots().back()["delivery"]["inserted"], true);
    // The hook refers to a local of this test and must not outlive it.
    platform.keyboard.while_typing = nullptr;
}

TEST_F(Dictation, ManualOutputLeavesTheResultForCopying) {
    composed->settings.values.with(
        [](auto& settings) { settings.output = voxlet::settings::Output::Manual; });
    use_source({.stop_after_bytes = 16000});
    const auto published = dictate();
    ASSERT_EQ(published.back()["phase"], "success");
    EXPECT_EQ(published.back()["delivery"]["message"], "manual_copy");
    EXPECT_EQ(command("start_dictation").error().text(),
              "Copy or close the current result before starting another dictation.");
}

TEST_F(Dictation, WarmStartSendsTheBufferBeforeLiveAudio) {
    // The stream is ready only after 3 s. By then 3 x 32000 = 96000 bytes have been recorded,
    // which go out as six frames of 16000, half a second each. The other 3 s of the recording are
    // sent live.
    service().set_switches({{"ready_delay_ms", 3000}});
    use_source({.stop_after_bytes = 6 * 32000});
    const auto published = dictate();
    ASSERT_EQ(published.back()["phase"], "success") << published.back().dump();
    const auto record = only_dictation();
    const auto frames = record["audio"]["frame_sizes"].get<std::vector<std::uint64_t>>();
    ASSERT_GT(frames.size(), 6U);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(frames[i], 16000U) << "frame " << i;
    }
    // Live frames carry one capture chunk each.
    EXPECT_EQ(frames.back(), 640U);
    EXPECT_EQ(published.back()["text"], digest_of_tone(6 * 32000));
}

// The recording is over after 1 s and the stream is ready only after 2 s, so all the audio comes
// from the buffer: two frames of 16000 bytes. The finish has to wait until they are sent.
TEST_F(Dictation, StopBeforeReadyStillFinishes) {
    service().set_switches({{"ready_delay_ms", 2000}});
    use_source({.stop_after_bytes = 32000});
    const auto published = dictate();
    ASSERT_EQ(phases(published), (std::vector<std::string>{"connecting", "recording", "uploading",
                                                           "transcribing", "success"}));
    EXPECT_EQ(published.back()["text"], digest_of_tone(32000));
    EXPECT_EQ(only_dictation()["audio"]["frame_sizes"], (json{16000, 16000}));
}

// No stop is set on the source, so only the allowance can end the recording: 10 s x 32000 = 320000
// bytes. They are recorded in 2.5 s, before the stream is ready at 4 s, so the limit must already
// hold while audio is only being buffered.
TEST_F(Dictation, AllowanceCapsTheWarmStartBuffer) {
    service().control(verb::post, "/control/allowance", {{"remaining_seconds", 10}});
    refresh_quota();
    service().set_switches({{"ready_delay_ms", 4000}});
    use_source({.speed = 4}); // ten seconds of audio in two and a half
    const auto published = dictate();
    EXPECT_EQ(published[1]["max_seconds"], 10);
    ASSERT_EQ(published.back()["phase"], "success") << published.back().dump();
    EXPECT_EQ(published.back()["text"], digest_of_tone(320000));
    EXPECT_EQ(only_dictation()["audio"]["bytes"], 320000);
}

// The smaller of the two limits wins: 2 s of allowance against 120 s from the stream gives 2 x
// 32000 = 64000 bytes.
TEST_F(Dictation, AllowanceEndsTheRecordingWhenTheStreamAllowsMore) {
    service().control(verb::post, "/control/allowance", {{"remaining_seconds", 2}});
    refresh_quota();
    service().set_switches({{"max_seconds", 120}});
    use_source({}); // real time and no release: only a limit ends it
    const auto published = dictate();
    EXPECT_EQ(published[1]["max_seconds"], 2);
    ASSERT_EQ(published.back()["phase"], "success") << published.back().dump();
    EXPECT_EQ(only_dictation()["audio"]["bytes"], 64000);
    EXPECT_EQ(published.back()["text"], digest_of_tone(64000));
}

TEST_F(Dictation, NoAllowanceRefusesBeforeTheMicrophoneAndTheService) {
    service().control(verb::post, "/control/allowance", {{"remaining_seconds", 0}});
    refresh_quota();
    // Cleared after the quota refresh, so that the requests and events checked below come from
    // this attempt.
    service().control(verb::post, "/control/clear");
    const auto published = dictate();
    EXPECT_EQ(phases(published), (std::vector<std::string>{"connecting", "error"}));
    EXPECT_EQ(published.back()["message"],
              "Your audio allowance is used up. Upgrade or wait until it resets.");
    EXPECT_EQ(source->starts.load(), 0);
    EXPECT_TRUE(service().requests_to("/desktop/dictations", "POST").empty());
    ASSERT_TRUE(eventually([] { return !usage_events().empty(); }));
    EXPECT_EQ(usage_events()[0]["body"]["code"], "quota_exceeded");
}

TEST_F(Dictation, ShortRecordings) {
    struct Case {
        std::uint64_t bytes;
        std::vector<std::string> phases;
    };
    // 6400 bytes are 0.2 s and count as too short; 8000 bytes are 0.25 s and are transcribed. The
    // short one still passes through uploading, as its length is judged only after the stop.
    for (const auto& [bytes, expected] : std::vector<Case>{
             {6400, {"connecting", "recording", "uploading", "idle"}},
             {8000, {"connecting", "recording", "uploading", "transcribing", "success"}},
         }) {
        SCOPED_TRACE(bytes);
        service().control(verb::post, "/control/clear");
        use_source({.stop_after_bytes = bytes});
        const auto published = dictate();
        EXPECT_EQ(phases(published), expected);
        const auto record = only_dictation();
        if (bytes < 8000) {
            EXPECT_EQ(published.back(),
                      (json{{"phase", "idle"},
                            {"message", "Hold the shortcut a little longer to record."}}));
            // The dictation had already been created when the recording turned out too short, so
            // it must be deleted.
            EXPECT_EQ(record["deleted"], true);
            EXPECT_FALSE(std::filesystem::exists(pending_file()));
        } else {
            EXPECT_EQ(published.back()["text"], digest_of_tone(bytes));
        }
    }
}

TEST_F(Dictation, StreamLimitFollowsMaxSeconds) {
    struct Case {
        json switches;
        std::uint64_t recorded;
        std::uint64_t sent;
    };
    // Each row records 3 s, 96000 bytes. A limit of 0 still lets one second through, 32000 bytes,
    // while a missing or negative limit does not shorten the recording, and neither does one of
    // 600.
    for (const auto& [switches, recorded, sent] : std::vector<Case>{
             {{{"max_seconds", 0}}, 96000, 32000},
             {{{"max_seconds", 600}}, 96000, 96000},
             {{{"omit_max_seconds", true}}, 96000, 96000},
             {{{"max_seconds", -3}}, 96000, 96000},
         }) {
        SCOPED_TRACE(switches.dump());
        service().reset();
        service().set_switches(switches);
        use_source({.speed = 4, .stop_after_bytes = recorded});
        const auto published = dictate();
        ASSERT_EQ(published.back()["phase"], "success") << published.back().dump();
        EXPECT_EQ(published.back()["text"], digest_of_tone(sent));
    }
}

} // namespace
} // namespace voxlet::testing

namespace voxlet::testing {
namespace {

// The page asks for the permissions often; the service hears of a permission the first time and
// then only when its state changes.
TEST_F(DictationFixture, APermissionIsReportedOnlyWhenItsStateChanges) {
    const auto reported = [] {
        std::multiset<std::string> seen;
        for (const auto& event : usage_events()) {
            const auto& body = event["body"];
            if (body["event"] == "permission_checked") {
                // A multiset keeps duplicates, so a state reported twice makes the comparison
                // fail.
                seen.insert(body["permission"].get<std::string>() + " " +
                            body["status"].get<std::string>());
            }
        }
        return seen;
    };
    const auto settled = [this] {
        // The test must show that no further report comes, so it waits until nothing is in flight;
        // waiting for the expected events alone could end before a late duplicate arrives.
        return eventually([this] { return composed->usage_events.in_flight.load() == 0; });
    };
    ASSERT_TRUE(command("get_permissions"));
    ASSERT_TRUE(command("get_permissions"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(reported(),
              (std::multiset<std::string>{"microphone unknown", "insertion available"}));

    // Only the microphone changes, so one line is added to the earlier two and the insertion state
    // is not sent again.
    composed->permissions.microphone.set(permissions::MicrophoneAccess::Granted);
    ASSERT_TRUE(command("get_permissions"));
    ASSERT_TRUE(command("get_permissions"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(reported(), (std::multiset<std::string>{"microphone unknown", "insertion available",
                                                      "microphone granted"}));
}

} // namespace
} // namespace voxlet::testing
