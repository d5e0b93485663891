/*
 * Serves the audio WebSocket of a dictation, from the check of its handshake to the result
 * message. refuse_stream must run first: it yields the dictation id and claims the single stream,
 * after which run_audio_stream accepts the socket and gathers frames into the dictation's audio
 * record. The finish message hands that audio to complete_dictation, which transcribes on the
 * worker pool and lets settle fix the state, text and bill. The dictation lives in the shared
 * store and may vanish while a coroutine is suspended, so it is looked up by id again after
 * waiting instead of being held by pointer.
 */
#include "audio_stream.h"

#include "as_values.h"
#include "routes.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <iostream>

namespace voxlet::service {

namespace {

namespace websocket = beast::websocket;
using asio::use_awaitable;
using Socket = websocket::stream<TlsStream>;

// Applies to a whole WebSocket message, not to one network read. A larger one makes the read fail,
// which ends the stream loop.
constexpr std::size_t max_frame_bytes = 64 * 1024;
// Converts between bytes and seconds for both billing and the cap below, which comes to 130 *
// 32,000 = 4,160,000 bytes.
constexpr std::int64_t bytes_per_second = 32'000;
// Some slack above the longest dictation before the stream is cut off.
constexpr std::uint64_t max_audio_bytes = (120 + 10) * bytes_per_second;
constexpr std::string_view stream_prefix = "/desktop/stream/";

// Two digits make one byte, so "6869" gives "hi". An odd last digit is dropped, and a pair that
// does not start with a hex digit makes std::stoi throw.
std::string bytes_of_hex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// Judges a finished dictation and bills what it used: whole seconds of audio, rounded up, never
// more than the account has left.
void settle(ServiceContext& context, Dictation& dictation, const Transcript& transcript) {
    const Switches& switches = context.switches;
    // Adding one byte less than a second before dividing rounds up: 32,000 bytes give 63,999 /
    // 32,000 = 1 second, 32,001 bytes give 2, and no bytes give 0.
    std::int64_t seconds = static_cast<std::int64_t>(
        (dictation.audio.bytes + bytes_per_second - 1) / bytes_per_second);
    Account& account = context.accounts.account(dictation.account_id);
    // A state set by the switches wins over both the speech and the quota check. The real
    // transcript is used only when that state is "complete" and no text was set.
    if (switches.result_state) {
        dictation.state = *switches.result_state;
        dictation.code = switches.result_code;
        dictation.text =
            switches.result_text.value_or(dictation.state == "complete" ? transcript.text : "");
    } else if (!transcript.speech) {
        dictation.state = "failed";
        dictation.code = "no_speech";
    } else if (account.remaining_seconds <= 0) {
        dictation.state = "failed";
        dictation.code = "quota_exceeded";
    } else {
        dictation.state = "complete";
        dictation.text = switches.result_text.value_or(transcript.text);
    }
    // A dictation deleted during transcription still gets its state but costs nothing. The
    // recorded figure is what bill really took, which can be less than the seconds asked for.
    bool billable = dictation.state == "complete" && !dictation.deleted;
    dictation.billed_seconds = billable ? context.accounts.bill(dictation.account_id, seconds) : 0;
}

// Transcribes on the worker thread, then settles the dictation; answers the result message.
asio::awaitable<std::string> complete_dictation(ServiceContext& context, std::string id) {
    Dictation* dictation = context.dictations.find(id);
    if (!dictation) {
        co_return std::string();
    }
    dictation->state = "transcribing";
    // The samples move into this coroutine, so they are released when it ends. Clearing the
    // moved-from string gives it a definite empty state, while the byte count stays in the record
    // for settle.
    std::string audio = std::move(dictation->audio.samples);
    dictation->audio.samples.clear();
    std::string language = "auto";
    if (auto requested = dictation->request.find("language");
        requested != dictation->request.end() && requested->is_string()) {
        language = requested->get<std::string>();
    }
    Transcript transcript;
    // Silent audio skips the transcriber, and an exception leaves the transcript
    // default-constructed. Both cases still go on to settle, so the dictation does not stay in
    // "transcribing".
    if (!is_silent(audio)) {
        try {
            // The lambda may capture locals by reference because this frame stays suspended until
            // it finishes. Only the transcription runs on the pool; the coroutine resumes on its
            // own executor before it touches the store.
            transcript = co_await asio::co_spawn(
                context.transcriber_pool,
                [&]() -> asio::awaitable<Transcript> {
                    co_return context.transcriber.transcribe(audio, language);
                },
                use_awaitable);
        } catch (const std::exception& error) {
            std::cerr << "voxlet-local-service: transcription failed: " << error.what() << '\n';
        }
    }
    // The earlier pointer may be stale after the wait, as the dictation can be removed meanwhile.
    // An empty string tells the caller there is nothing to send.
    dictation = context.dictations.find(id);
    if (!dictation) {
        co_return std::string();
    }
    settle(context, *dictation, transcript);
    nlohmann::json result = DictationStore::result_json(*dictation);
    result["type"] = "result";
    co_return result.dump();
}

// The write's outcome is dropped; a broken connection shows up at the next read. The text is taken
// by reference, so callers must await this at once to keep a temporary string alive.
asio::awaitable<void> send_text(Socket& socket, const std::string& text) {
    socket.text(true);
    co_await socket.async_write(asio::buffer(text), as_values);
}

// With not_ready, hex bytes take precedence over the text message and go out as a binary frame.
// Modes without a case of their own, close_after_finish among them, start with the ordinary
// "ready".
asio::awaitable<void> send_first_message(Socket& socket, const Switches& switches) {
    switch (switches.stream_mode) {
    case StreamMode::silent:
        break;
    case StreamMode::not_ready:
        if (switches.stream_first_message_hex) {
            std::string bytes = bytes_of_hex(*switches.stream_first_message_hex);
            socket.binary(true);
            co_await socket.async_write(asio::buffer(bytes), as_values);
        } else {
            co_await send_text(socket, switches.stream_first_message);
        }
        break;
    default:
        co_await send_text(socket, R"({"type":"ready"})");
    }
}

} // namespace

std::optional<Reply> refuse_stream(ServiceContext& context, const Request& request,
                                   std::string& dictation_id) {
    auto target = parse_target(request.target());
    std::string path = target ? std::string(target->encoded_path()) : std::string();
    if (!path.starts_with(stream_prefix)) {
        return error_reply(http::status::not_found, "not_found",
                           "There is nothing at this address.");
    }
    auto account = authenticate(context, request);
    if (!account) {
        return error_reply(account.error());
    }
    // The id is the rest of the still percent-encoded path, without any query:
    // "/desktop/stream/42" gives "42".
    dictation_id = path.substr(stream_prefix.size());
    // Another account's dictation gets the same reply as a missing or deleted one, so the answer
    // does not reveal that it exists.
    Dictation* dictation = context.dictations.find(dictation_id);
    if (!dictation || dictation->deleted || dictation->account_id != *account) {
        return error_reply(http::status::not_found, "not_found",
                           "This recording is no longer available for this account.");
    }
    if (dictation->audio.stream_opened) {
        return error_reply(http::status::conflict, "stream_in_use",
                           "This recording already has an audio connection.");
    }
    // Claimed here, before the handshake is accepted and with no suspension since the check, so a
    // second request finds it taken. Nothing in the stream code clears it, so a dropped stream
    // cannot be opened again.
    dictation->audio.stream_opened = true;
    return std::nullopt;
}

asio::awaitable<void> run_audio_stream(ServiceContext& context, TlsStream stream, Request request,
                                       std::string id) {
    Socket socket(std::move(stream));
    // The WebSocket layer has its own timeouts, set on the next line. The TCP layer's timer has to
    // be off, or it could cut a healthy connection.
    beast::get_lowest_layer(socket).expires_never();
    socket.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    socket.read_message_max(max_frame_bytes);
    // Beast calls this during reads, long after this statement, so it holds its own copy of the id
    // and looks the dictation up for each control frame.
    socket.control_callback([&context, id](websocket::frame_type kind, beast::string_view) {
        Dictation* dictation = context.dictations.find(id);
        if (dictation && kind == websocket::frame_type::ping) {
            ++dictation->audio.pings;
        }
    });
    auto [accept_error] = co_await socket.async_accept(request, as_values);
    if (accept_error) {
        co_return;
    }
    // The behaviour is fixed when the stream opens, so a later switch cannot confuse it halfway.
    const Switches switches = context.switches;
    if (switches.ready_delay_ms > 0) {
        asio::steady_timer timer(socket.get_executor(),
                                 std::chrono::milliseconds(switches.ready_delay_ms));
        co_await timer.async_wait(as_values);
    }
    co_await send_first_message(socket, switches);

    beast::flat_buffer buffer;
    for (;;) {
        // async_read appends to the buffer, so without this the next message would start with the
        // bytes of the previous one.
        buffer.clear();
        auto [read_error, size] = co_await socket.async_read(buffer, as_values);
        if (read_error) {
            break;
        }
        Dictation* dictation = context.dictations.find(id);
        if (!dictation || dictation->deleted) {
            co_await socket.async_close(websocket::close_code::normal, as_values);
            break;
        }
        AudioRecord& audio = dictation->audio;
        std::string_view data(static_cast<const char*>(buffer.data().data()), buffer.size());
        if (socket.got_binary()) {
            // Audio after the finish message is ignored, which keeps the byte count and checksum
            // as they were when the dictation was handed over.
            if (audio.finish_received) {
                continue;
            }
            // Checked before anything is added, so the recorded total never exceeds the cap.
            if (audio.bytes + data.size() > max_audio_bytes) {
                co_await socket.async_close(websocket::close_code::too_big, as_values);
                break;
            }
            audio.bytes += data.size();
            audio.crc.process_bytes(data.data(), data.size());
            audio.frame_sizes.push_back(data.size());
            audio.samples.append(data);
            continue;
        }
        auto message = nlohmann::json::parse(data, nullptr, false);
        if (message.is_discarded() || !message.is_object()) {
            co_await socket.async_close(websocket::close_code::policy_error, as_values);
            break;
        }
        // Looking up a missing "type" inserts null, which differs from "finish", so such a message
        // is skipped and the stream goes on. A repeated finish is skipped as well.
        if (message["type"] != "finish" || audio.finish_received) {
            continue;
        }
        // Set before transcription starts, so one dictation is not transcribed and billed twice.
        audio.finish_received = true;
        if (switches.stream_mode == StreamMode::close_after_finish) {
            // The dictation still completes, so a client that falls back to polling finds it.
            asio::co_spawn(socket.get_executor(), complete_dictation(context, id),
                           [](std::exception_ptr, std::string) {});
            co_await socket.async_close(websocket::close_code::normal, as_values);
            break;
        }
        const auto finished_at = std::chrono::steady_clock::now();
        std::string result = co_await complete_dictation(context, id);
        // The dictation is settled in the other modes too, but its result stays in the store and
        // is not sent. The loop then keeps reading until the client closes or a read fails.
        if (switches.stream_mode == StreamMode::normal && !result.empty()) {
            co_await send_text(socket, result);
            if (Dictation* sent = context.dictations.find(id)) {
                sent->audio.finish_to_result_ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                              finished_at)
                        .count();
            }
        }
    }
    // Audio of a stream that ended without its finish message is never transcribed.
    if (Dictation* dictation = context.dictations.find(id);
        dictation && !dictation->audio.finish_received) {
        // Swapping with an empty string gives the memory back; clear() could keep the capacity.
        std::string().swap(dictation->audio.samples);
    }
}

} // namespace voxlet::service
