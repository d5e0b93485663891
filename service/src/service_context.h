#pragma once

#include "accounts.h"
#include "dictation_store.h"
#include "oauth_store.h"
#include "records.h"
#include "switches.h"
#include "transcriber.h"

#include <boost/asio/thread_pool.hpp>

#include <cstdint>
#include <string>

namespace voxlet::service {

// Everything the service knows. It is touched only from the one network thread, so it needs no
// locks; transcription runs on its own worker with a copy of the audio.
struct ServiceContext {
    ServiceContext(std::string base_url, std::uint16_t port, std::string control_token,
                   Switches defaults, Transcriber& transcriber)
        : base_url(std::move(base_url)), port(port), control_token(std::move(control_token)),
          defaults(defaults), switches(std::move(defaults)), oauth(this->base_url + "/desktop"),
          transcriber(transcriber) {}

    std::string host() const { return "127.0.0.1"; }

    const std::string base_url;
    const std::uint16_t port;
    const std::string control_token;
    const Switches defaults;
    Switches switches;
    OAuthStore oauth;
    AccountStore accounts;
    DictationStore dictations;
    Records records;
    Transcriber& transcriber;
    boost::asio::thread_pool transcriber_pool{1};
};

} // namespace voxlet::service
