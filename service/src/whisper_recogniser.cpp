/*
 * Turns audio samples into text with a whisper.cpp context that load creates and the recogniser
 * owns. The model file is checked before whisper.cpp opens it, so a file cut short is refused with
 * its own sentence. Each decode sets up one greedy run, then reads tokens and segment text back
 * out of the context, which holds the latest run's results; a second decode must not start on it
 * meanwhile. The joined text is repaired to valid UTF-8 and trimmed before it is returned.
 */
#include "whisper_recogniser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <sched.h>
#include <thread>
#include <whisper.h>

namespace voxlet::service {

namespace {

constexpr int samples_per_second = 16'000;
constexpr int frames_per_second = 50; // of the encoder, after its strided convolution
constexpr int full_audio_context = 1500;
constexpr int context_margin_frames = 64;
constexpr int context_step = 64;

// whisper.cpp and ggml report every step of loading at INFO; only their errors reach the log.
void log_errors_only(ggml_log_level level, const char* text, void*) {
    if (level == GGML_LOG_LEVEL_ERROR) {
        std::cerr << "voxlet-local-service: whisper: " << text;
    }
}

// A segment that is only a bracketed annotation ("[BLANK_AUDIO]", "(music)", "*sigh*") is not
// something the person said.
bool is_annotation(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    // One character cannot be both an opening and a closing mark, so a lone "*" counts as speech,
    // while text of nothing but spaces is dropped.
    if (text.size() < 2) {
        return text.empty();
    }
    char open = text.front();
    char close = text.back();
    return (open == '[' && close == ']') || (open == '(' && close == ')') ||
           (open == '*' && close == '*');
}

} // namespace

std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The leading bits of the first byte give the length; a continuation byte or an impossible
        // lead gives 0 and is replaced.
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        }
        if (valid && length > 1) {
            // Overlong forms, surrogates and values past U+10FFFF are not text either.
            std::uint32_t code = lead & (0x7F >> length);
            // For C3 A9 the mask leaves 3 from the lead, and appending the low six bits of A9
            // gives 0xE9.
            for (std::size_t k = 1; k < length; ++k) {
                code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
            // Indexed by length, the least code that needs that many bytes; C0 80 decodes to 0,
            // below 0x80, and is refused.
            static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
            valid =
                code >= smallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        }
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // Only one byte is passed over, so a valid character right after a broken one is kept;
            // a text ending in E2 82 gets two replacement marks.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

void WhisperContextDeleter::operator()(whisper_context* context) const {
    whisper_free(context);
}

std::vector<float> samples_of_pcm16(std::string_view audio) {
    std::vector<float> samples(audio.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        auto low = static_cast<std::uint8_t>(audio[2 * i]);
        auto high = static_cast<std::uint8_t>(audio[2 * i + 1]);
        auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
        // Dividing by 32768 maps -32768 to exactly -1 and 16384 to 0.5, and 32767 stays just below
        // 1.
        samples[i] = static_cast<float>(sample) / 32768.0F;
    }
    return samples;
}

int default_whisper_threads() {
    // The processors this process may run on (a container's or taskset's share), not all the
    // machine has: ggml's workers wait for each other at every step, so one thread more than
    // there are processors to run it makes a decode many times slower, not faster.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int cores = sched_getaffinity(0, sizeof(allowed), &allowed) == 0
                    ? CPU_COUNT(&allowed)
                    : static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may answer 0 when it cannot tell, which the lower limit turns into one
    // thread.
    return std::clamp(cores, 1, 8);
}

// One second is 50 frames, 114 with the margin, rounded up to 128. Thirty seconds would come to
// 1600, past the full window, and the 0 returned then makes whisper.cpp use its full context.
int WhisperRecogniser::audio_context_for(std::size_t samples) {
    const auto frames = static_cast<int>(
        std::ceil(static_cast<double>(samples) * frames_per_second / samples_per_second));
    int context = frames + context_margin_frames;
    context = (context + context_step - 1) / context_step * context_step;
    return context >= full_audio_context ? 0 : context;
}

Result<std::unique_ptr<WhisperRecogniser>>
WhisperRecogniser::load(const std::filesystem::path& model, int threads) {
    auto shape = check_whisper_model_file(model);
    if (!shape) {
        return shape.error();
    }
    // The log callback is global to whisper.cpp, and it is set before the context is created so
    // that the loading messages pass through it.
    whisper_log_set(log_errors_only, nullptr);
    whisper_context_params params = whisper_context_default_params();
    whisper_context* context = nullptr;
    try {
        context = whisper_init_from_file_with_params(model.c_str(), params);
    } catch (const std::exception&) {
        context = nullptr;
    }
    if (!context) {
        return Sentence{"whisper could not load the model " + model.string() + "."};
    }
    // The constructor is private, so make_unique cannot reach it; the context gets its owner here
    // and is freed with the recogniser.
    return std::unique_ptr<WhisperRecogniser>(
        new WhisperRecogniser(std::unique_ptr<whisper_context, WhisperContextDeleter>(context),
                              *shape, threads > 0 ? threads : default_whisper_threads()));
}

std::optional<Sentence> WhisperRecogniser::refuse_language(std::string_view language) const {
    // "auto" is not a language whisper.cpp lists, so it must be let through before the lookup.
    if (language == "auto") {
        return std::nullopt;
    }
    const std::string code(language);
    if (whisper_lang_id(code.c_str()) < 0) {
        return Sentence{"Offline dictation does not know the language code \"" + code +
                        "\"; choose another speaking language."};
    }
    if (!whisper_is_multilingual(m_context.get()) && code != "en") {
        return Sentence{"The offline recogniser's model understands only English; choose English "
                        "or install a multilingual model."};
    }
    return std::nullopt;
}

std::string WhisperRecogniser::token_text(int token) const {
    const char* text = whisper_token_to_str(m_context.get(), token);
    return text ? text : "";
}

Result<WhisperDecoded> WhisperRecogniser::decode(std::span<const float> samples,
                                                 std::string_view language) {
    if (auto refused = refuse_language(language)) {
        return *refused;
    }
    // params.language keeps only a pointer, so this string must outlive the whisper_full call.
    std::string code(language);
    // An English-only model has nothing to detect, so "auto" becomes "en".
    if (!whisper_is_multilingual(m_context.get())) {
        code = "en";
    }
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = m_threads;
    params.language = code.c_str();
    // Setting this would make whisper_full stop after detecting the language; "auto" alone detects
    // it and goes on to decode.
    params.detect_language = false;
    params.translate = false;
    params.no_context = true;
    params.no_timestamps = true;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.print_special = false;
    params.suppress_nst = true;
    // One greedy pass, no retries at higher temperatures: a dictation waits on this decode.
    params.temperature = 0.0F;
    params.temperature_inc = 0.0F;
    params.audio_ctx = audio_context_for(samples.size());

    if (whisper_full(m_context.get(), params, samples.data(), static_cast<int>(samples.size())) !=
        0) {
        return Sentence{"whisper could not transcribe the audio."};
    }
    WhisperDecoded decoded;
    decoded.audio_context = params.audio_ctx;
    decoded.threads = m_threads;
    const int language_id = whisper_full_lang_id(m_context.get());
    decoded.language = language_id >= 0 ? whisper_lang_str(language_id) : code;
    const int segments = whisper_full_n_segments(m_context.get());
    for (int segment = 0; segment < segments; ++segment) {
        for (int token = 0; token < whisper_full_n_tokens(m_context.get(), segment); ++token) {
            decoded.tokens.push_back(whisper_full_get_token_id(m_context.get(), segment, token));
        }
        const char* text = whisper_full_get_segment_text(m_context.get(), segment);
        if (text && !is_annotation(text)) {
            decoded.text += text;
        }
    }
    // A character's bytes can be split across two segments, so the repair waits until all are
    // joined; done per segment it would replace both halves.
    decoded.text = valid_utf8(decoded.text);
    auto first = decoded.text.find_first_not_of(' ');
    decoded.text = first == std::string::npos ? std::string() : decoded.text.substr(first);
    while (!decoded.text.empty() && decoded.text.back() == ' ') {
        decoded.text.pop_back();
    }
    return decoded;
}

} // namespace voxlet::service
