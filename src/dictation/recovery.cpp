/*
 * Settles a dictation left pending: its result is fetched and shown, deleted on the service, or
 * just forgotten here. A recovery takes the same slot as a live dictation, polls, frees the slot
 * and then publishes the outcome. The pending id ties the three together: it is cleared once the
 * service has given a final answer or the result is given up, and kept after a failed request so
 * that the person can try again.
 */
#include "dictation/recovery.h"

#include "api/service_client.h"
#include "app/app.h"
#include "auth/access_token.h"
#include "dictation/pending_result.h"
#include "dictation/publish_snapshot.h"
#include "dictation/service_dictation.h"

namespace voxlet::dictation {

namespace asio = boost::asio;

asio::awaitable<Status> recover_result(app::App& app, api::ServiceClient& client,
                                       const settings::SettingsState& settings,
                                       auth::AuthState& account, DictationState& dictation) {
    const auto pending = dictation.pending_id.get();
    if (!pending) {
        co_return fail("There is no pending recording to recover.");
    }
    // The recovery occupies the dictation slot: there is nothing to record, and the audio may
    // already be billed.
    auto recovery = std::make_shared<ActiveDictation>();
    recovery->request_id = *pending;
    recovery->started_at = std::chrono::steady_clock::now();
    // Both flags are set before the slot is taken, so whoever finds this entry sees a recording
    // that has stopped and audio that is already finishing.
    recovery->stop->store(true);
    recovery->finishing.store(true);
    // The check and the claim happen in one access to the slot, so a second start cannot slip in
    // between them.
    const bool occupied = dictation.active.with([&](auto& active) {
        if (active) {
            return true;
        }
        active = recovery;
        return false;
    });
    if (occupied) {
        co_return fail("Finish your current dictation first.");
    }

    publish_snapshot(app, settings, dictation, DictationSnapshot::transcribing(*pending));
    // Built before the co_await: GCC 12 destroys temporaries of an awaited expression twice.
    ResultPoll poll{.dictation_id = *pending,
                    .deadline = std::chrono::steady_clock::now() + app.timings().result_deadline,
                    .dictation = *recovery};
    // The poll holds a reference to the recovery, not a share of it; the shared pointer in this
    // coroutine keeps it alive across the wait.
    auto result = co_await poll_dictation_result(app, client, account, std::move(poll));
    dictation.active.with([&](auto& active) {
        // Clears the slot only if it still holds this recovery, never another dictation's entry.
        if (active == recovery) {
            active.reset();
        }
    });
    // A quit waits for this; a polling recovery has nothing to tell the service first.
    recovery->released.complete();
    // A deadline or a cancel noticed by the poll ends here with the pending id untouched, so the
    // result can be asked for again.
    if (!result) {
        publish_snapshot(app, settings, dictation, DictationSnapshot::error(result.error().text()));
        co_return result.error();
    }
    // A reply that is not an object is as incomplete as one without a finished transcript.
    const bool complete = result->state == "complete" && result->text.has_value();
    // A cancel may come while the last request is under way. The result is then dropped and the id
    // forgotten, even if the transcript arrived.
    if (recovery->cancelled.load() || !complete) {
        set_pending_dictation(settings, dictation, std::nullopt);
        const auto sentence =
            "This dictation did not complete, or the recovery period has expired.";
        publish_snapshot(app, settings, dictation, DictationSnapshot::error(sentence));
        co_return fail(sentence);
    }
    // Nothing is typed or copied by a recovery, so both delivery flags are false; the output
    // setting only picks the message.
    const bool manual = settings.values.get().output == settings::Output::Manual;
    publish_snapshot(
        app, settings, dictation,
        DictationSnapshot::success(
            *pending, *result->text,
            output::DeliveryResult{.inserted = false,
                                   .copied = false,
                                   .message = manual ? output::DeliveryMessage::ManualCopy
                                                     : output::DeliveryMessage::Recovered},
            result->billed_seconds));
    // Forgotten only after the success snapshot has stored the text as the last result, so the id
    // is not given up before the text is held.
    set_pending_dictation(settings, dictation, std::nullopt);
    co_return Status{};
}

asio::awaitable<Status> discard_result(app::App& app, api::ServiceClient& client,
                                       const settings::SettingsState& settings,
                                       auth::AuthState& account, DictationState& dictation) {
    const auto pending = dictation.pending_id.get();
    if (!pending) {
        // Also removes a stray file.
        set_pending_dictation(settings, dictation, std::nullopt);
        publish_snapshot(app, settings, dictation, DictationSnapshot::idle());
        co_return Status{};
    }
    auto token = co_await auth::current_access_token(app, client, account);
    // Without a token the service cannot be asked, so the id stays pending.
    if (!token) {
        co_return token.error();
    }
    // Built before the co_await: GCC 12 destroys temporaries of an awaited expression twice.
    api::ServiceRequest request{
        .method = boost::beast::http::verb::delete_,
        .url = api::api_url(app.addresses(), "/desktop/dictations/" + *pending),
        .bearer_token = *token};
    const std::string_view no_response = "Reconnect to cancel the pending dictation.";
    auto response = co_await client.send(std::move(request), no_response);
    if (!response) {
        co_return response.error();
    }
    const auto status = response->status();
    // A 404 means that there is nothing left to delete, so it counts like a 204. A 500, for
    // example, falls through and keeps the id.
    if (status == 404 || (status >= 200 && status < 300)) {
        set_pending_dictation(settings, dictation, std::nullopt);
        publish_snapshot(app, settings, dictation, DictationSnapshot::idle());
        co_return Status{};
    }
    co_return fail("Could not cancel the pending dictation.");
}

void forget_results(app::App& app, const settings::SettingsState& settings,
                    DictationState& dictation) {
    set_pending_dictation(settings, dictation, std::nullopt);
    // Has to be cleared by hand: publishing the idle snapshot replaces the current one but leaves
    // the last result as it was.
    dictation.last_result.set(std::nullopt);
    publish_snapshot(app, settings, dictation, DictationSnapshot::idle());
}

} // namespace voxlet::dictation
