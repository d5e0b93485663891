#pragma once

#include "http_util.h"
#include "service_context.h"

#include <boost/url/url_view.hpp>

#include <optional>
#include <string>

namespace voxlet::service {

// Answers every plain HTTP request; the audio stream's handshake is handled by the connection.
Reply handle_request(ServiceContext& context, const Request& request);

// The account behind the request's bearer token, or the 401 reply to send.
ApiResult<std::string> authenticate(ServiceContext& context, const Request& request);

Reply handle_register(ServiceContext& context, const Request& request);
Reply handle_authorize(ServiceContext& context, const boost::urls::url_view& target);
Reply handle_authorize_decision(ServiceContext& context, const Request& request);
Reply handle_token(ServiceContext& context, const Request& request);
Reply handle_revoke(ServiceContext& context, const Request& request);

Reply handle_quota(ServiceContext& context, const Request& request);
Reply handle_events(ServiceContext& context, const Request& request);

Reply handle_create_dictation(ServiceContext& context, const Request& request);
Reply handle_dictation(ServiceContext& context, const Request& request, const std::string& id);

Reply handle_control(ServiceContext& context, const Request& request, const std::string& path);

std::optional<Reply> site_page(ServiceContext& context, const std::string& path);

} // namespace voxlet::service
