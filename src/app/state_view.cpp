/*
 * Gathers the shared state into one JSON object. The values are copied one after another, each
 * under its own lock, so a change made in between can show in one field and not yet in another.
 */
#include "app/state_view.h"

#include "app/app.h"
#include "auth/account_state.h"
#include "permissions/permissions.h"
#include "settings/settings.h"

namespace voxlet::app {

namespace {
// Writes null for a missing value, so the key is present either way.
nlohmann::json or_null(const std::optional<nlohmann::json>& value) {
    return value ? *value : nlohmann::json(nullptr);
}
} // namespace

boost::asio::awaitable<nlohmann::json> state_view(App& app) {
    auto& state = app.state();
    // This can suspend for as long as a token refresh holds the lock. Only the session's presence
    // is read, and the lock is released before the rest is gathered.
    co_await state.session_lock.lock();
    const bool connected = state.session.has_value();
    state.session_lock.unlock();

    const auto pending = state.pending_dictation_id.get();
    // Copied once, so "wayland" and "shortcut" below describe the same moment.
    const auto shortcut = state.shortcut_state.get();
    co_return nlohmann::json{
        {"settings", settings::encode_settings(state.settings.get())},
        {"platform", "linux"},
        // A desktop without global shortcuts (Wayland) is told by the shortcut's state.
        {"wayland", shortcut.value("wayland", false)},
        {"version", version},
        {"permissions", permissions::permission_state(app)},
        {"release_channel", release_channel},
        {"account", auth::account_state_payload(app, connected)},
        {"dictation", state.current_snapshot.get()},
        {"shortcut", shortcut},
        {"last", or_null(state.last_result.get())},
        {"pending", pending ? nlohmann::json(*pending) : nlohmann::json(nullptr)},
    };
}

} // namespace voxlet::app
