/*
 * Turns the shared application state into one JSON payload and emits it, recording the given error
 * first because the payload reads it back from that state.
 */
#include "auth/account_state.h"

#include "app/app.h"
#include "app/events.h"

namespace voxlet::auth {

nlohmann::json account_state_payload(app::App& app, bool connected) {
    auto& state = app.state();
    const auto quota = state.quota_snapshot.get();
    const auto error = state.account_error.get();
    return nlohmann::json{
        {"connected", connected},
        {"connecting", state.connecting.load()},
        {"quota", quota ? *quota : nlohmann::json(nullptr)},
        {"error", error ? nlohmann::json(*error) : nlohmann::json(nullptr)},
    };
}

void publish_account_state(app::App& app, std::optional<std::string> error) {
    auto& state = app.state();
    state.account_error.set(std::move(error));
    bool connected = true;
    // A failed try_lock leaves `connected` true. The session is read only while the lock is held,
    // and the lock is released before the payload is built and emitted.
    if (state.session_lock.try_lock()) {
        connected = state.session.has_value();
        state.session_lock.unlock();
    }
    (void)app.shell().emit(app::events::account_state, account_state_payload(app, connected));
}

} // namespace voxlet::auth
