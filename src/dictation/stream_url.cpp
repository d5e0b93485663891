/*
 * Turns an optional stream address into an owned URL or a failure sentence, checking in turn that
 * it is present, parses and matches what is expected.
 */
#include "dictation/stream_url.h"

#include <boost/url/parse.hpp>

namespace voxlet::dictation {

namespace {

// The host as the URL spells it.
std::string host_of(const boost::urls::url_view& url) {
    // Case is kept, so "API.test" and "api.test" count as different hosts.
    return std::string(url.encoded_host());
}

} // namespace

Result<boost::urls::url> check_stream_url(const std::optional<std::string>& stream_url,
                                          std::string_view dictation_id,
                                          std::string_view api_base_url) {
    if (!stream_url) {
        return fail("Missing recording connection.");
    }
    const auto parsed = boost::urls::parse_uri(*stream_url);
    if (!parsed) {
        return fail("Invalid recording connection.");
    }
    const auto base = boost::urls::parse_uri(api_base_url);
    const std::string expected_path = "/desktop/stream/" + std::string(dictation_id);
    // `base` comes first because host_of dereferences it; an unparsable base URL thus ends as not
    // verified.
    const bool verified = base && parsed->scheme() == "wss" && parsed->has_authority() &&
                          !parsed->encoded_host().empty() && host_of(*parsed) == host_of(*base) &&
                          parsed->encoded_path() == expected_path && !parsed->has_query() &&
                          parsed->encoded_user().empty();
    if (!verified) {
        return fail("The recording connection could not be verified.");
    }
    // The parsed view points into `stream_url`'s characters; the returned url owns its copy.
    return boost::urls::url(*parsed);
}

} // namespace voxlet::dictation
