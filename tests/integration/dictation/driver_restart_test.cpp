#include "dictation_fixture.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

// A second program, the headless driver, killed or quit in the middle of a dictation and started
// again: POSIX process control, so these run in the Linux build.
namespace voxlet::testing {
namespace {

using boost::beast::http::verb;
using nlohmann::json;

using Recovery = DictationFixture;

// Runs the headless driver; answers its process id and a stream of its standard output.
struct Driver {
    pid_t pid = -1;
    FILE* output = nullptr;

    int input = -1;

    Driver(const std::filesystem::path& settings, const std::string& mode) {
        int pipe_ends[2];
        int input_ends[2];
        EXPECT_EQ(pipe(pipe_ends), 0);
        EXPECT_EQ(pipe(input_ends), 0);
        pid = fork();
        if (pid == 0) {
            dup2(pipe_ends[1], STDOUT_FILENO);
            dup2(input_ends[0], STDIN_FILENO);
            close(pipe_ends[0]);
            close(input_ends[1]);
            setenv("VOXLET_API_BASE_URL", service().base_url().c_str(), 1);
            setenv("VOXLET_SITE_URL", service().base_url().c_str(), 1);
            setenv("VOXLET_EXTRA_CA_FILE", service().ca_file().c_str(), 1);
            execl(VOXLET_DICTATION_DRIVER, VOXLET_DICTATION_DRIVER, settings.c_str(), mode.c_str(),
                  nullptr);
            _exit(127);
        }
        close(pipe_ends[1]);
        close(input_ends[0]);
        input = input_ends[1];
        output = fdopen(pipe_ends[0], "r");
    }
    ~Driver() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        fclose(output);
        close(input);
    }
    // Sends one line to the driver's standard input.
    void say(const std::string& line) const {
        const auto text = line + "\n";
        EXPECT_EQ(write(input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Waits for the driver to end; true when it ended with status 0.
    bool ended_cleanly() {
        int status = -1;
        const bool waited = waitpid(pid, &status, 0) == pid;
        pid = -1;
        return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The next line the driver printed, parsed; null at the end of its output.
    json next() {
        char line[65536];
        if (fgets(line, sizeof line, output) == nullptr) {
            return nullptr;
        }
        return json::parse(line);
    }
    // Reads lines until one satisfies `accept`.
    json until(const std::function<bool(const json&)>& accept) {
        for (auto line = next(); !line.is_null(); line = next()) {
            if (accept(line)) {
                return line;
            }
        }
        return nullptr;
    }
};

TEST_F(Recovery, KilledDuringTranscribingTheProgramRecoversAfterARestart) {
    service().set_switches({{"stream_mode", "no_result"}});
    {
        Driver first(settings_folder, "dictate");
        const auto transcribing = first.until(
            [](const json& line) { return line.value("phase", json()) == "transcribing"; });
        ASSERT_FALSE(transcribing.is_null());
        kill(first.pid, SIGKILL);
        waitpid(first.pid, nullptr, 0);
        first.pid = -1;
    }
    ASSERT_TRUE(std::filesystem::exists(pending_file()));

    Driver second(settings_folder, "recover");
    const auto refused = second.until([](const json& line) { return line.contains("start"); });
    EXPECT_EQ(refused["start"],
              "Recover or discard the pending result before starting another recording.");
    const auto success =
        second.until([](const json& line) { return line.value("phase", json()) == "success"; });
    ASSERT_FALSE(success.is_null());
    EXPECT_EQ(success["delivery"]["message"], "manual_copy");
    EXPECT_EQ(success["text"].get<std::string>().substr(0, 11), "bytes=16000");
    const auto answered = second.until([](const json& line) { return line.contains("recover"); });
    EXPECT_EQ(answered["recover"], nullptr);
    EXPECT_FALSE(std::filesystem::exists(pending_file()));
}

bool service_saw(const std::string& method, const std::string& path_start, bool answered) {
    for (const auto& request : service().control(verb::get, "/control/requests")) {
        if (request["method"] == method &&
            request["path"].get<std::string>().starts_with(path_start) &&
            request["status"].is_null() != answered) {
            return true;
        }
    }
    return false;
}

bool service_received_audio() {
    const auto dictations = service_dictations();
    return !dictations.empty() && dictations[0]["audio"]["bytes"].get<int>() > 0;
}

// A quit at one moment of a dictation, picked from what the service has seen. Once the program is
// gone, the dictation is deleted on the service and nothing is pending, as after a cancel; when the
// delete did not get through, the dictation stays pending, since its audio may still be billed.
struct QuitCase {
    const char* name;
    json switches;
    std::vector<json> faults;
    std::function<bool()> moment;
    bool delete_gets_through;
};

class QuitDuringDictation : public Recovery, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitDuringDictation, CancelsOnTheServiceBeforeTheProgramEnds) {
    const auto& row = GetParam();
    if (!row.switches.is_null()) {
        service().set_switches(row.switches);
    }
    for (const auto& fault : row.faults) {
        service().add_fault(fault);
    }
    {
        // The runtime, the capture thread and the state must come down in order; a use after
        // free or a thread left blocked shows as a crash, a sanitizer report or a hang here.
        Driver quitting(settings_folder, "quit");
        ASSERT_EQ(quitting.until([](const json& line) { return line.contains("start"); })["start"],
                  nullptr);
        ASSERT_TRUE(eventually(row.moment)) << "the moment never came";
        quitting.say("quit");
        EXPECT_TRUE(quitting.ended_cleanly());
    }
    const auto dictations = service_dictations();
    ASSERT_EQ(dictations.size(), 1U) << dictations.dump();

    if (!row.delete_gets_through) {
        ASSERT_TRUE(std::filesystem::exists(pending_file()));
        EXPECT_EQ(json::parse(std::ifstream(pending_file())), (json{{"id", dictations[0]["id"]}}));
        Driver next(settings_folder, "recover");
        EXPECT_EQ(next.until([](const json& line) { return line.contains("start"); })["start"],
                  "Recover or discard the pending result before starting another recording.");
        return;
    }
    EXPECT_EQ(dictations[0]["deleted"], true);
    EXPECT_FALSE(std::filesystem::exists(pending_file()));
    service().reset();
    Driver next(settings_folder, "dictate");
    const auto ended = next.until([](const json& line) {
        return line.contains("start") || line.value("phase", json()) == "success";
    });
    EXPECT_EQ(ended.value("phase", json()), "success") << ended.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Moments, QuitDuringDictation,
    ::testing::Values(
        QuitCase{"WhileTheDictationIsCreated",
                 nullptr,
                 {{{"method", "POST"},
                   {"path", "/desktop/dictations"},
                   {"delay_ms", 700},
                   {"times", 1}}},
                 [] { return service_saw("POST", "/desktop/dictations", false); },
                 true},
        QuitCase{"WhileTheStreamIsSetUp",
                 {{"ready_delay_ms", 700}},
                 {},
                 [] { return service_saw("GET", "/desktop/stream/", true); },
                 true},
        // Slower than the program waits for its clean-up at a quit.
        QuitCase{"WhileTheServiceIsSlowToBeReady",
                 {{"ready_delay_ms", 5000}},
                 {},
                 [] { return service_saw("GET", "/desktop/stream/", true); },
                 true},
        QuitCase{"WhileRecording", nullptr, {}, service_received_audio, true},
        QuitCase{"WithTheServiceGoneWhileRecording",
                 nullptr,
                 {{{"method", "DELETE"}, {"path", "/desktop/dictations/*"}, {"close", true}}},
                 service_received_audio,
                 false},
        QuitCase{"WithTheServiceSilentWhileTheStreamIsSetUp",
                 {{"ready_delay_ms", 300}},
                 {{{"method", "DELETE"}, {"path", "/desktop/dictations/*"}, {"delay_ms", 8000}}},
                 [] { return service_saw("GET", "/desktop/stream/", true); },
                 false}),
    [](const ::testing::TestParamInfo<QuitCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace voxlet::testing
