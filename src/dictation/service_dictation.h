#pragma once

#include "auth/auth_state.h"
#include "base/result.h"
#include "dictation/active_dictation.h"
#include "dictation/service_replies.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <string>

namespace voxlet::api {
class ServiceClient;
}

namespace voxlet::app {
class App;
}

namespace voxlet::dictation {

// Deletes (cancels) the dictation on the service and waits for the request to end. `Confirmed` when
// the service confirmed it (a 2xx status, or 404 for one that is already gone); most callers go on
// either way.
enum class Deleted { Confirmed, Unconfirmed };
boost::asio::awaitable<Deleted> delete_service_dictation(app::App& app, api::ServiceClient& client,
                                                         const std::string& access_token,
                                                         const std::string& dictation_id);

// Which dictation's result a poll fetches, until when, and the running dictation whose cancel
// ends it.
struct ResultPoll {
    std::string dictation_id;
    std::chrono::steady_clock::time_point deadline;
    const ActiveDictation& dictation;
};

// Fetches the dictation's result over HTTPS, asking again every poll interval while the service
// has none yet or cannot be reached, until the deadline or the dictation's cancel. Answers the
// result, whatever its state, or the sentence for the user.
boost::asio::awaitable<Result<DictationResult>> poll_dictation_result(app::App& app,
                                                                      api::ServiceClient& client,
                                                                      auth::AuthState& account,
                                                                      ResultPoll poll);

} // namespace voxlet::dictation
