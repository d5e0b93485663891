#pragma once

#include "http_util.h"
#include "service_context.h"
#include "tls_stream.h"

#include <string>

namespace voxlet::service {

// Checks an audio stream handshake: the reply to refuse it with, or none when it may go ahead.
std::optional<Reply> refuse_stream(ServiceContext& context, const Request& request,
                                   std::string& dictation_id);

// Runs one dictation's audio stream after its handshake was accepted by refuse_stream: "ready",
// audio frames, the finish message and the result, or the misbehaviour the switches ask for.
asio::awaitable<void> run_audio_stream(ServiceContext& context, TlsStream stream, Request request,
                                       std::string dictation_id);

} // namespace voxlet::service
