// The service's JSON replies as the client reads them, and everything fed from them: the quota,
// the create-dictation response, the poll result and the token reply.
#include "api/service_json.h"
#include "auth/token_response.h"
#include "dictation/allowance.h"
#include "dictation/pending_result.h"
#include "dictation/result_judgement.h"
#include "dictation/service_replies.h"
#include "dictation/stream_url.h"
#include "fuzz_input.h"

using namespace voxlet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first two bytes choose the status, so error replies are read as well as successes.
    const unsigned status = 100U + (static_cast<unsigned>(data[0]) << 8U | data[1]) % 500U;
    net::HttpBody body;
    body.text = std::string(fuzz::as_text(data + 2, size - 2));
    const auto judged = api::judge_service_response(status, body);
    if (!judged) {
        fuzz::require(!judged.error().text().empty(), "a refusal has a sentence");
        return 0;
    }
    fuzz::require(status >= 200 && status <= 299, "only a 2xx reply gives a value");
    const auto& reply = *judged;

    // The quota.
    const auto allowance = dictation::allowance_limit(reply);
    fuzz::require(allowance <= dictation::longest_recording_seconds, "allowance at most 120 s");

    // The create-dictation response.
    const auto limit = dictation::stream_limit_bytes(reply);
    fuzz::require(limit >= dictation::bytes_per_second &&
                      limit <= dictation::longest_recording_seconds * dictation::bytes_per_second,
                  "stream limit within 1..120 s");
    if (const auto created = dictation::read_created_dictation(reply)) {
        fuzz::require(dictation::is_dictation_id(created->id), "a created dictation has an id");
        const auto checked = dictation::check_stream_url(created->stream_url, created->id,
                                                         "https://api.example.test");
        if (checked) {
            fuzz::require(checked->scheme() == "wss" && checked->host() == "api.example.test",
                          "an accepted stream URL is wss on the API's host");
        }
    }

    // The poll result.
    const auto result = dictation::read_dictation_result(reply);
    const auto transcript = dictation::judge_result(result);
    if (!transcript) {
        fuzz::require(!transcript.error().text().empty(), "a refused result has a sentence");
    }
    (void)result.billed_seconds.value().dump();

    // The token reply.
    const auto session = auth::parse_token_response(reply, "client");
    if (session) {
        fuzz::require(!session->refresh_token.empty() || reply.contains("refresh_token"),
                      "a session has the reply's refresh token");
    }
    return 0;
}
