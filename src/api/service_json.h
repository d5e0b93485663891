#pragma once

#include "base/result.h"
#include "net/https_client.h"

#include <nlohmann/json.hpp>

namespace voxlet::api {

// The largest service reply the client accepts, in bytes.
inline constexpr std::size_t service_body_limit = 128'000;

// Judges a response from its status and its body as far as it was read: the parsed value of a
// 2xx reply with one JSON document nested at most max_json_depth deep, else the sentence for the
// user (the service's own `error_description` or `error` when it gave one).
Result<nlohmann::json> judge_service_response(unsigned status, const net::HttpBody& body);

// Reads the whole body of a response whose head has arrived (a `ServiceResponse`) and judges it.
// Every reply of the service with a JSON body is read here.
boost::asio::awaitable<Result<nlohmann::json>> read_service_json(net::HttpResponse& response);

} // namespace voxlet::api
