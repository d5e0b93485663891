// The local service with whisper: a generated model in the real tiny shape (random weights, real
// vocabulary) through the service's own create, stream and result, and the fallback to
// pocketsphinx when the model cannot be used.
#include "../sign_in.h"
#include "whisper_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace voxlet::service::test {
namespace {

std::vector<std::string> frames_of(const std::string& audio) {
    std::vector<std::string> frames;
    for (std::size_t at = 0; at < audio.size(); at += 16'000) {
        frames.push_back(audio.substr(at, 16'000));
    }
    return frames;
}

nlohmann::json create_dictation(TestClient& client, const std::string& token,
                                const std::string& language, unsigned* status) {
    HttpReply reply =
        client.post("/desktop/dictations",
                    {{"request_id", "3a1c7e52-95d4-4a49-8f0e-0c8f2b6d4e11"},
                     {"language", language},
                     {"client", {{"os", "linux"}, {"arch", "x86_64"}, {"version", "0.1.3"}}}},
                    token);
    *status = reply.status;
    return reply.json();
}

class WhisperService : public ::testing::Test {
protected:
    void SetUp() override {
        m_model = generated_whisper_model("tiny");
        if (m_model.empty()) {
            GTEST_SKIP() << "GPT-2's vocabulary or numpy is missing (scripts/setup fetches them).";
        }
        m_speech = spoken("the weather is nice today");
        if (m_speech.empty()) {
            GTEST_SKIP() << "flite or sox is not installed.";
        }
    }

    std::filesystem::path m_model;
    std::string m_speech;
};

TEST_F(WhisperService, DictatesInTheChosenLanguageAndRefusesUnknownOnes) {
    ServiceProcess service({"--transcriber", "whisper", "--model", m_model.string(), "--threads",
                            "2", "--auto-approve"});
    EXPECT_EQ(service.start_line()["transcriber"], "whisper");
    EXPECT_EQ(service.start_line()["transcriber_notice"], "");
    EXPECT_EQ(service.start_line()["transcriber_threads"], 2);
    TestClient client(service);
    SignedIn signed_in = sign_in(client, service);

    std::map<std::string, std::string> heard;
    for (const char* language : {"en", "de", "ja", "auto"}) {
        Dictated dictated = dictate(client, signed_in.access_token, frames_of(m_speech), language);
        EXPECT_EQ(dictated.result["state"], "complete") << language << ": " << dictated.result;
        ASSERT_TRUE(dictated.result["text"].is_string()) << language;
        heard[language] = dictated.result["text"];
        EXPECT_FALSE(heard[language].empty()) << language;
    }
    // The language reaches the decoder: its token starts the prompt, so the (random) words
    // differ.
    EXPECT_NE(heard["en"], heard["de"]);
    EXPECT_NE(heard["en"], heard["ja"]);

    // Codes the setting accepts (two or three lower-case letters) that whisper does not know.
    for (const char* language : {"xx", "qqq"}) {
        unsigned status = 0;
        nlohmann::json refused =
            create_dictation(client, signed_in.access_token, language, &status);
        EXPECT_EQ(status, 400u) << language;
        EXPECT_EQ(refused["error"], "unsupported_language");
        EXPECT_EQ(refused["error_description"],
                  "Offline dictation does not know the language code \"" + std::string(language) +
                      "\"; choose another speaking language.");
    }

    // Near silence never reaches the decoder, so it cannot come back as words.
    Dictated quiet =
        dictate(client, signed_in.access_token, frames_of(std::string(96'000, '\0')), "en");
    EXPECT_EQ(quiet.result["state"], "failed");
    EXPECT_EQ(quiet.result["code"], "no_speech");
}

// A model file that cannot be used: the service says why in one sentence and dictates with
// pocketsphinx; it never crashes or decodes with weights it did not read.
TEST_F(WhisperService, BrokenModelFallsBackToPocketsphinx) {
#ifndef VOXLET_TEST_POCKETSPHINX
    GTEST_SKIP() << "The service was built without pocketsphinx.";
#endif
    std::ifstream in(m_model, std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), {}};
    // The first tensor's record: five integers (dimensions, name length, type, two extents)
    // before its name, so the vocabulary ends there.
    const std::size_t vocabulary_end = whole.find("encoder.positional_embedding") - 20;
    std::string garbled = whole;
    garbled.replace(0, 4, "RIFF");

    struct Case {
        const char* name;
        std::optional<std::string> content; // nothing: no file
        const char* sentence;
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, "There is no whisper model at "},
        {"empty", std::string(), " is not a whisper model file."},
        {"another format", garbled, " is not a whisper model file."},
        {"cut in the header", whole.substr(0, 30), " is incomplete; fetch it again."},
        {"cut after the vocabulary", whole.substr(0, vocabulary_end),
         " is incomplete; fetch it again."},
        {"cut in the last tensor", whole.substr(0, whole.size() - 1000),
         " is incomplete; fetch it again."},
        {"one byte too many", whole + "x", " is incomplete; fetch it again."},
    };
    ScratchFolder folder;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto model = folder.path() / "broken-model.bin";
        std::filesystem::remove(model);
        if (row.content) {
            std::ofstream(model, std::ios::binary) << *row.content;
        }
        ServiceProcess service(
            {"--transcriber", "whisper", "--model", model.string(), "--auto-approve"});
        EXPECT_EQ(service.start_line()["transcriber"], "pocketsphinx");
        const std::string notice = service.start_line()["transcriber_notice"];
        EXPECT_NE(notice.find(row.sentence), std::string::npos) << notice;
        EXPECT_NE(notice.find(" Dictating English with pocketsphinx."), std::string::npos)
            << notice;
        if (&row == &cases.front()) {
            TestClient client(service);
            SignedIn signed_in = sign_in(client, service);
            Dictated dictated = dictate(client, signed_in.access_token, frames_of(m_speech));
            EXPECT_EQ(dictated.result["state"], "complete");
            EXPECT_NE(dictated.result["text"].get<std::string>().find("weather"), std::string::npos)
                << dictated.result;
        }
    }
}

// Without --model the service looks for the default model in the cache, and its sentence names
// the command that fetches it.
TEST_F(WhisperService, MissingDefaultModelNamesTheFetchCommand) {
    ScratchFolder cache;
    ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    ServiceProcess service({"--auto-approve"});
    ::unsetenv("XDG_CACHE_HOME");
    const std::string expected_model = (cache.path() / "voxlet/models/ggml-base.bin").string();
    EXPECT_EQ(service.start_line()["transcriber_notice"],
              "There is no whisper model at " + expected_model +
                  ". Dictating English with pocketsphinx; fetch the model with: "
                  "voxlet-fetch-model base.");

    std::filesystem::create_directories(expected_model.substr(0, expected_model.rfind('/')));
    std::filesystem::copy_file(m_model, expected_model);
    ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    ServiceProcess with_model({"--auto-approve"});
    ::unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(with_model.start_line()["transcriber"], "whisper");
}

} // namespace
} // namespace voxlet::service::test
