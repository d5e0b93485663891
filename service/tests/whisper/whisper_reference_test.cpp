// The service's recogniser against whisper.cpp's own command-line program, built from the same
// source: the same generated model, audio and settings must give the same tokens. This checks
// the sample conversion, the rate and every decoding parameter the service sets, without a
// trained model.
#include "whisper_fixtures.h"
#include "whisper_recogniser.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace voxlet::service::test {
namespace {

// The audio as a 16-bit WAV file, the form whisper-cli reads.
void write_wav(const std::filesystem::path& path, const std::string& pcm) {
    auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream out(path, std::ios::binary);
    out << "RIFF" << u32(36 + static_cast<std::uint32_t>(pcm.size())) << "WAVEfmt " << u32(16)
        << u16(1) << u16(1) << u32(16'000) << u32(32'000) << u16(2) << u16(16) << "data"
        << u32(static_cast<std::uint32_t>(pcm.size())) << pcm;
}

struct ReferenceToken {
    int id;
    std::string text;
};

// whisper-cli's tokens (its full JSON output), or an empty list with a failure.
std::vector<ReferenceToken> reference_tokens(const std::filesystem::path& model,
                                             const std::filesystem::path& wav,
                                             const std::string& language, int threads,
                                             int audio_context, const ScratchFolder& folder) {
    auto prefix = folder.path() / "reference";
    std::ostringstream command;
    command << VOXLET_WHISPER_CLI << " -m '" << model.string() << "' -f '" << wav.string()
            << "' -l " << language << " -t " << threads << " -ac " << audio_context
            << " -bs 1 -nf -nt -sns -np -ojf -of '" << prefix.string() << "' >/dev/null 2>&1";
    if (std::system(command.str().c_str()) != 0) {
        ADD_FAILURE() << "whisper-cli failed: " << command.str();
        return {};
    }
    std::ifstream in(prefix.string() + ".json");
    auto output = nlohmann::json::parse(in, nullptr, false);
    std::vector<ReferenceToken> tokens;
    if (output.is_discarded()) {
        ADD_FAILURE() << "whisper-cli's JSON did not parse.";
        return tokens;
    }
    for (const auto& segment : output["transcription"]) {
        for (const auto& token : segment["tokens"]) {
            tokens.push_back({token["id"].get<int>(), token["text"].get<std::string>()});
        }
    }
    return tokens;
}

TEST(WhisperReference, SameTokensAsWhisperCli) {
    auto model = generated_whisper_model("tiny");
    if (model.empty()) {
        GTEST_SKIP() << "GPT-2's vocabulary or numpy is missing (scripts/setup fetches them).";
    }
    struct Case {
        const char* sentence;
        const char* language;
        int threads;
    };
    const Case cases[] = {
        {"the weather is nice today", "en", 1},
        {"the weather is nice today", "de", 2},
        {"please send the report to the team before the meeting on friday", "auto", 3},
    };
    ScratchFolder folder;
    for (const Case& row : cases) {
        // Never more threads than processors to run them: ggml's workers wait for each other at
        // every step, and a thread left without a processor stalls the whole decode.
        const int threads = std::min(row.threads, default_whisper_threads());
        SCOPED_TRACE(std::string(row.language) + ", " + std::to_string(threads) + " threads");
        std::string pcm = spoken(row.sentence);
        if (pcm.empty()) {
            GTEST_SKIP() << "flite or sox is not installed.";
        }
        auto recogniser = WhisperRecogniser::load(model, threads);
        ASSERT_TRUE(recogniser) << recogniser.error().text;
        auto decoded = (*recogniser)->decode(samples_of_pcm16(pcm), row.language);
        ASSERT_TRUE(decoded) << decoded.error().text;
        EXPECT_EQ(decoded->threads, threads);
        ASSERT_FALSE(decoded->tokens.empty());

        auto wav = folder.path() / "speech.wav";
        write_wav(wav, pcm);
        auto reference =
            reference_tokens(model, wav, row.language, threads, decoded->audio_context, folder);
        ASSERT_FALSE(reference.empty());
        // whisper-cli joins the tokens that together make one UTF-8 character into one entry
        // with the first one's id; the recogniser's tokens are grouped the same way to compare.
        std::size_t at = 0;
        for (const ReferenceToken& expected : reference) {
            ASSERT_LT(at, decoded->tokens.size()) << "whisper-cli has more tokens";
            EXPECT_EQ(decoded->tokens[at], expected.id) << "token " << at;
            std::string text = (*recogniser)->token_text(decoded->tokens[at++]);
            while (text.size() < expected.text.size() && at < decoded->tokens.size()) {
                text += (*recogniser)->token_text(decoded->tokens[at++]);
            }
            ASSERT_EQ(text, expected.text) << "token " << at;
        }
        EXPECT_EQ(at, decoded->tokens.size()) << "the recogniser has more tokens";
    }
}

TEST(WhisperText, EveryTranscriptIsValidUtf8) {
    const std::string replacement = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"plain words", "plain words"},
        {"Gr\xC3\xBC\xC3\x9F \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
         "Gr\xC3\xBC\xC3\x9F \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
        {"cut \xE6\x97", "cut " + replacement + replacement},   // a character's first half
        {"\x97\xA5 tail", replacement + replacement + " tail"}, // its second half
        {"over\xC0\xAFlong", "over" + replacement + replacement + "long"},
        {"surrogate \xED\xA0\x80", "surrogate " + replacement + replacement + replacement},
        {"beyond \xF4\x90\x80\x80",
         "beyond " + replacement + replacement + replacement + replacement},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(valid_utf8(input), expected) << input;
    }
}

} // namespace
} // namespace voxlet::service::test
