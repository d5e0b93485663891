// `voxlet --toggle` from a shell: the real program, signed in at the local service through the
// Secret Service, records the PulseAudio test microphone. Runs under scripts/peers/with-xvfb,
// with-keyring and with-pulseaudio (see CMakeLists.txt).
#include "support/running_program.h"

#include <csignal>
#include <cstdlib>

namespace voxlet::testing {
namespace {

using boost::beast::http::verb;

// Runs `voxlet ARGS` to its end; answers its exit status and what it printed on stderr.
std::pair<int, std::string> launch(const std::string& arguments) {
    const std::string errors = std::filesystem::temp_directory_path() / "voxlet-launch-stderr";
    const int status =
        std::system((std::string(VOXLET_BINARY) + " " + arguments + " 2>" + errors).c_str());
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

class CommandLine : public ::testing::Test {
protected:
    // Results wait in the overlay for a manual copy, so a later start has a refusal to give.
    CommandLine() {
        prepare_signed_in_program(service, R"({"output": "manual", "sounds": false})");
    }
    // The program has brought the sign-in back and read the allowance.
    bool signed_in() { return !service.requests_to("/desktop/quota").empty(); }
    nlohmann::json dictations() { return service.control(verb::get, "/control/dictations"); }
    bool finished(const nlohmann::json& dictation) {
        return dictation["audio"]["finish_received"] == true && dictation["audio"]["bytes"] > 0;
    }

    LocalService service{"fixed:hello"};
};

TEST_F(CommandLine, ToggleTwiceFromAShellRunsOneDictation) {
    RunningVoxlet voxlet({});
    ASSERT_TRUE(eventually([&] { return signed_in(); }, std::chrono::seconds(30)));

    const auto [first, first_errors] = launch("--toggle");
    EXPECT_EQ(first, 0) << first_errors;
    EXPECT_EQ(first_errors, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const auto [second, second_errors] = launch("--toggle");
    EXPECT_EQ(second, 0) << second_errors;

    ASSERT_TRUE(eventually([&] { return dictations().size() == 1 && finished(dictations()[0]); },
                           std::chrono::seconds(20)))
        << dictations().dump();
    EXPECT_TRUE(voxlet.alive());

    // The result waits for a manual copy, so a start is refused, and the shell hears why.
    const auto [refused, refusal] = launch("--start");
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(refusal, "Copy or close the current result before starting another dictation.\n");
    EXPECT_EQ(dictations().size(), 1U);
    EXPECT_EQ(launch("--stop").first, 0) << "nothing to stop is no failure";
}

TEST_F(CommandLine, ToggleStartsVoxletWhenItIsNotRunning) {
    RunningVoxlet voxlet({"--toggle"}); // the first launch starts hidden and then records
    ASSERT_TRUE(eventually([&] { return dictations().size() == 1; }, std::chrono::seconds(30)))
        << "the first launch started no dictation";
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EXPECT_EQ(launch("--toggle").first, 0);
    EXPECT_TRUE(eventually([&] { return finished(dictations()[0]); }, std::chrono::seconds(20)))
        << dictations().dump();
}

} // namespace
} // namespace voxlet::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // with-keyring hides the display of the with-xvfb around it; it comes back here.
    if (const char* display = std::getenv("VOXLET_TEST_DISPLAY")) {
        setenv("DISPLAY", display, 1);
    }
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr,
                     "These tests need an X server: run them under scripts/peers/with-xvfb.\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
