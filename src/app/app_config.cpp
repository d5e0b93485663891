/*
 * Supplies the values that depend on the build or the environment: the version, the content
 * security policy, the service addresses and the client description. Addresses pass through three
 * steps: an environment override or the compiled-in default, removal of trailing slashes, then the
 * https check. A failed check returns a sentence instead of addresses.
 */
#include "app/app_config.h"

#include <boost/url/parse.hpp>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace voxlet::app {

const std::string_view version = VOXLET_VERSION;

std::string content_security_policy(std::string_view connect_sources,
                                    std::string_view script_hashes) {
    std::string script_src = "'self'";
    if (!script_hashes.empty()) {
        script_src += ' ';
        script_src += script_hashes;
    }
    // The base source stays even without extra ones, so an empty `connect_sources` gives
    // "connect-src ipc:" with no trailing space.
    std::string connect_src = "ipc:";
    if (!connect_sources.empty()) {
        connect_src += ' ';
        connect_src += connect_sources;
    }
    const std::array<std::pair<std::string_view, std::string>, 9> directives{{
        {"default-src", "'self'"},
        {"script-src", script_src},
        {"style-src", "'self' 'unsafe-inline'"},
        {"img-src", "'self' asset: data:"},
        {"connect-src", connect_src},
        {"media-src", "'self' blob:"},
        {"object-src", "'none'"},
        {"frame-src", "'none'"},
        {"base-uri", "'none'"},
    }};
    std::string policy;
    for (const auto& [name, sources] : directives) {
        // Separates directives without a leading or trailing separator: "default-src 'self';
        // script-src 'self'; ...".
        if (!policy.empty()) {
            policy += "; ";
        }
        policy += name;
        policy += ' ';
        policy += sources;
    }
    return policy;
}

namespace {

std::string env_or(const char* name, std::string_view fallback) {
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as unset. The value is copied because a later
    // change to the environment may invalidate getenv's pointer.
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

std::string without_trailing_slash(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

// An absolute https URL with a host and no user name: where a sign-in and dictations may go.
bool is_https_address(std::string_view url) {
    const auto parsed = boost::urls::parse_absolute_uri(url);
    return parsed && parsed->scheme_id() == boost::urls::scheme::https && parsed->has_authority() &&
           !parsed->has_userinfo() && !parsed->encoded_host().empty();
}

} // namespace

Result<ServiceAddresses> service_addresses_from_environment() {
    ServiceAddresses addresses{
        .api_base_url = without_trailing_slash(env_or("VOXLET_API_BASE_URL", VOXLET_API_BASE_URL)),
        .site_url = without_trailing_slash(env_or("VOXLET_SITE_URL", VOXLET_SITE_URL)),
        .extra_ca_file = env_or("VOXLET_EXTRA_CA_FILE", ""),
    };
    // The API address is checked first, so when both are bad only its sentence is returned. The CA
    // file is not opened here.
    if (!is_https_address(addresses.api_base_url)) {
        return fail("The service address " + addresses.api_base_url +
                    " is not an https address; Voxlet talks to its service over https only.");
    }
    if (!is_https_address(addresses.site_url)) {
        return fail("The web site address " + addresses.site_url +
                    " is not an https address; Voxlet opens its web site over https only.");
    }
    return addresses;
}

nlohmann::json client_description(std::string_view os) {
    // Each inner pair starts with a string, so the JSON library builds an object rather than an
    // array of arrays.
    return {{"os", os}, {"arch", client_arch}, {"version", version}};
}

bool development_build() {
    return VOXLET_DEVELOPMENT_BUILD != 0;
}

} // namespace voxlet::app
