// What the service sends on the dictation stream: any bytes after the opening handshake, read by a
// client WebSocket as the dictation reads its stream, each text message judged as a result.
#include "dictation/result_judgement.h"
#include "dictation/service_replies.h"
#include "fuzz_input.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

using namespace voxlet;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// The largest message the client takes from the service.
constexpr std::size_t message_limit = 128 * 1024;

// A message as the dictation reads it: a JSON object whose `type` says what it is.
void judge_message(const std::string& text) {
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (!value.is_object()) {
        return;
    }
    const auto type = value.find("type");
    if (type == value.end() || !type->is_string() || *type != "result") {
        return;
    }
    const auto result = dictation::read_dictation_result(value);
    const auto transcript = dictation::judge_result(result);
    if (!transcript) {
        fuzz::require(!transcript.error().text().empty(), "a refused result has a sentence");
    }
    (void)result.billed_seconds.value().dump();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    asio::io_context context;
    beast::test::stream client_end(context);
    beast::test::stream service_end(context);
    client_end.connect(service_end);
    websocket::stream<beast::test::stream&> client(client_end);
    websocket::stream<beast::test::stream&> service(service_end);
    client.read_message_max(message_limit);

    beast::error_code client_error;
    beast::error_code service_error;
    client.async_handshake("api.example.test", "/desktop/stream/0",
                           [&](beast::error_code error) { client_error = error; });
    service.async_accept([&](beast::error_code error) { service_error = error; });
    context.run();
    fuzz::require(!client_error && !service_error, "the opening handshake completes");

    // The service's side sends the raw bytes and closes the connection.
    beast::error_code ignored;
    asio::write(service_end, asio::buffer(data, size), ignored);
    service_end.close();

    for (;;) {
        beast::flat_buffer buffer;
        beast::error_code error;
        const auto read = client.read(buffer, error);
        if (error) {
            break;
        }
        fuzz::require(read <= message_limit, "a message is at most the limit");
        if (client.got_text()) {
            judge_message(beast::buffers_to_string(buffer.data()));
        }
    }
    return 0;
}
