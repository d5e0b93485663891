/*
 * Cancels the running dictation before the session goes, then signs the account out, and forgets
 * the results only once that has succeeded.
 */
#include "program/sign_out.h"

#include "auth/sign_out.h"
#include "dictation/recovery.h"
#include "dictation/stop_active_dictation.h"

namespace voxlet::program {

// The references are used after the await, so what they refer to has to live until the coroutine
// ends.
boost::asio::awaitable<Result<nlohmann::json>>
sign_out(app::App& app, api::ServiceClient& client, const settings::SettingsState& settings,
         auth::AuthState& account, dictation::DictationState& dictation_state) {
    dictation::stop_active_dictation(dictation_state, dictation::StopKind::Cancel);
    // Awaited into a local: GCC 12 mishandles temporaries of an awaited expression.
    auto signed_out = co_await auth::sign_out_account(app, client, account);
    if (!signed_out) {
        co_return signed_out.error();
    }
    dictation::forget_results(app, settings, dictation_state);
    co_return nlohmann::json(nullptr);
}

} // namespace voxlet::program
