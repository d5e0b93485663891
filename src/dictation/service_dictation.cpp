/*
 * Talks to the service about one dictation that already exists there, either deleting it or
 * polling for its result. Both build their request on the same address and send it with a bearer
 * token. The delete makes a single attempt and reports whether it was confirmed, while the poll
 * rides out passing failures until a final answer, its deadline or a cancel.
 */
#include "dictation/service_dictation.h"

#include "api/service_client.h"
#include "api/service_json.h"
#include "app/app.h"
#include "auth/access_token.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace voxlet::dictation {

namespace asio = boost::asio;
using boost::beast::http::verb;

namespace {

std::string dictation_url(const app::App& app, const std::string& id) {
    return api::api_url(app.addresses(), "/desktop/dictations/" + id);
}

} // namespace

asio::awaitable<Deleted> delete_service_dictation(app::App& app, api::ServiceClient& client,
                                                  const std::string& access_token,
                                                  const std::string& dictation_id) {
    // Built before the co_await: GCC 12 destroys temporaries of an awaited expression twice.
    api::ServiceRequest request{.method = verb::delete_,
                                .url = dictation_url(app, dictation_id),
                                .bearer_token = access_token};
    const std::string_view no_response = "Could not reach Voxlet. Check your connection.";
    const auto response = co_await client.send(std::move(request), no_response);
    // The integer division accepts 200 to 299: 204 / 100 is 2, 301 / 100 is 3. No response at all
    // counts as unconfirmed.
    const bool gone = response && (response->status() == 404 || response->status() / 100 == 2);
    co_return gone ? Deleted::Confirmed : Deleted::Unconfirmed;
}

asio::awaitable<Result<DictationResult>> poll_dictation_result(app::App& app,
                                                               api::ServiceClient& client,
                                                               auth::AuthState& account,
                                                               ResultPoll poll) {
    const auto& dictation_id = poll.dictation_id;
    const auto deadline = poll.deadline;
    const auto& dictation = poll.dictation;
    asio::steady_timer pause(co_await asio::this_coro::executor);
    // The pause sits in the loop's step, so the first request goes out at once and each continue
    // below waits one interval before the next.
    for (;; pause.expires_after(app.timings().poll_interval),
            co_await pause.async_wait(asio::use_awaitable)) {
        // Checked only between requests: one already under way when the deadline passes is still
        // finished, and its result is used.
        if (std::chrono::steady_clock::now() >= deadline) {
            co_return fail("The result could not be delivered yet. Use Recover last result before "
                           "starting another recording.");
        }
        if (dictation.cancelled.load()) {
            co_return fail("Result recovery cancelled. Reopen the app to check this recording.");
        }
        // Asked for again on each round instead of being held for the whole poll; failing to get
        // one is retried like a lost connection.
        auto token = co_await auth::current_access_token(app, client, account);
        if (!token) {
            continue;
        }
        // Built before the co_await: GCC 12 destroys temporaries of an awaited expression twice.
        api::ServiceRequest request{
            .method = verb::get, .url = dictation_url(app, dictation_id), .bearer_token = *token};
        const std::string_view no_response = "Could not reach Voxlet. Check your connection.";
        auto response = co_await client.send(std::move(request), no_response);
        if (!response) {
            continue;
        }
        // Asking again would not help here, so this ends the poll at once instead of running to
        // the deadline.
        if (response->status() == 404) {
            co_return fail("This recording is no longer available for this account. Discard it to "
                           "start again.");
        }
        auto reply = co_await api::read_service_json(*response);
        if (!reply) {
            continue;
        }
        auto result = read_dictation_result(*reply);
        // A state that is absent or unknown does not count as unfinished, so such a reply is
        // returned for the caller to judge.
        if (result.unfinished()) {
            continue;
        }
        co_return result;
    }
}

} // namespace voxlet::dictation
