/*
 * Runs whole dictations against a ServiceProcess started with a chosen transcriber and checks the
 * JSON result. Each case starts the service, connects a TestClient, signs in, and passes the
 * access token with the audio frames to dictate. The client keeps a reference to the service, so
 * the service is declared first and destroyed last. Recognisable speech comes from external tools,
 * and the case that needs it skips when they produce nothing.
 */
#include "sign_in.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace voxlet::service::test {
namespace {

// English speech as upload audio (16 kHz mono signed 16-bit little-endian), synthesised with
// espeak-ng and converted with sox; empty when either tool is missing.
std::string synthesise(const std::string& sentence) {
    // The process id keeps test processes that run at the same time out of each other's files.
    auto folder =
        std::filesystem::temp_directory_path() / ("voxlet-speech-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto wav = folder / "speech.wav";
    auto raw = folder / "speech.raw";
    std::string command = "espeak-ng -w '" + wav.string() + "' '" + sentence + "' && sox '" +
                          wav.string() + "' -r 16000 -c 1 -b 16 -e signed -L '" + raw.string() +
                          "'";
    std::string audio;
    // The two commands are joined with &&, so the status is zero only when both succeed; otherwise
    // audio stays empty.
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(raw, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        audio = bytes.str();
    }
    std::filesystem::remove_all(folder);
    return audio;
}

// Cuts audio into pieces of 16,000 bytes, half a second at 16 kHz with two bytes a sample. 40,000
// bytes become 16,000, 16,000 and 8,000; empty audio gives no frames.
std::vector<std::string> frames_of(const std::string& audio) {
    std::vector<std::string> frames;
    for (std::size_t at = 0; at < audio.size(); at += 16'000) {
        frames.push_back(audio.substr(at, 16'000));
    }
    return frames;
}

TEST(Transcribers, PocketsphinxHearsSpeech) {
#ifndef VOXLET_TEST_POCKETSPHINX
    GTEST_SKIP() << "The service was built without pocketsphinx.";
#endif
    std::string speech = synthesise("hello world, this is a dictation test");
    if (speech.empty()) {
        GTEST_SKIP() << "espeak-ng or sox is not installed.";
    }
    ServiceProcess service({"--transcriber", "pocketsphinx", "--auto-approve"});
    TestClient client(service);
    SignedIn signed_in = sign_in(client, service);
    Dictated dictated = dictate(client, signed_in.access_token, frames_of(speech));
    EXPECT_EQ(dictated.result["state"], "complete");
    // Stops the test when the text is null or missing, because get<std::string>() below throws on
    // anything but a string.
    ASSERT_TRUE(dictated.result["text"].is_string());
    EXPECT_FALSE(dictated.result["text"].get<std::string>().empty());
    std::cerr << "pocketsphinx heard: " << dictated.result["text"] << '\n';
}

TEST(Transcribers, SilenceAndEmptyAudioAreNoSpeech) {
    for (const char* transcriber : {"digest", "fixed:never said"}) {
        ServiceProcess service({"--transcriber", transcriber, "--auto-approve"});
        TestClient client(service);
        SignedIn signed_in = sign_in(client, service);
        std::int64_t before = client.get("/desktop/quota", signed_in.access_token)
                                  .json()["dictation_remaining_seconds"];
        // 32,000 zero bytes are one second of silence; the second input has no frames at all.
        for (const auto& frames :
             {std::vector<std::string>{std::string(32'000, '\0')}, std::vector<std::string>{}}) {
            Dictated dictated = dictate(client, signed_in.access_token, frames);
            EXPECT_EQ(dictated.result["state"], "failed") << transcriber;
            EXPECT_EQ(dictated.result["code"], "no_speech") << transcriber;
            EXPECT_EQ(dictated.result["billed_seconds"], 0);
        }
        // Compared after both dictations, so a charge for either one would show here.
        EXPECT_EQ(client.get("/desktop/quota", signed_in.access_token)
                      .json()["dictation_remaining_seconds"],
                  before);
    }
}

TEST(Transcribers, FixedTextIsReturnedAsIs) {
    ServiceProcess service({"--transcriber", "fixed:Hello from the test.", "--auto-approve"});
    TestClient client(service);
    SignedIn signed_in = sign_in(client, service);
    Dictated dictated = dictate(client, signed_in.access_token, {noise(8'000, 1)});
    EXPECT_EQ(dictated.result["state"], "complete");
    EXPECT_EQ(dictated.result["text"], "Hello from the test.");
}

} // namespace
} // namespace voxlet::service::test
