// The stream URL and dictation id of a create-dictation response, against the API's address.
#include "dictation/stream_url.h"
#include "fuzz_input.h"

#include <boost/url/parse.hpp>

using namespace voxlet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [url, id] = fuzz::split_at_nul(fuzz::as_text(data, size));
    // An empty piece still becomes a present, empty string, so this target never passes a missing
    // URL.
    const std::optional<std::string> stream_url = std::string(url);
    for (const auto* base : {"https://api.example.test", "https://127.0.0.1:8443"}) {
        const auto checked = dictation::check_stream_url(stream_url, id, base);
        if (!checked) {
            fuzz::require(!checked.error().text().empty(), "a refusal has a sentence");
            continue;
        }
        // Both bases are well-formed literals, so value() cannot throw here.
        const auto base_url = boost::urls::parse_uri(base).value();
        fuzz::require(checked->scheme() == "wss", "an accepted stream URL is wss");
        fuzz::require(checked->host() == base_url.host(), "on the API's host");
        fuzz::require(!checked->has_query() && checked->encoded_user().empty(),
                      "without query or user name");
        // Comparing the whole path rules out extra segments or a suffix: for the id "7" only
        // "/desktop/stream/7" passes. The id is the raw second piece of the input, so an accepted
        // URL must repeat it exactly.
        fuzz::require(checked->encoded_path() == "/desktop/stream/" + std::string(id),
                      "the path names the dictation");
    }
    return 0;
}
