/*
 * Gathers the state of all features into one JSON object for the page. Whether a session exists is
 * read first, under the account's asynchronous lock; the other values are read afterwards, so a
 * change in between can show in one member and not in another.
 */
#include "program/state_view.h"

#include "app/app.h"
#include "auth/account_state.h"
#include "permissions/permissions.h"
#include "settings/settings_codec.h"
#include "shortcuts/shortcuts_state.h"

namespace voxlet::program {

boost::asio::awaitable<nlohmann::json> state_view(Application& application) {
    auto& app = application.app;
    auto& account = application.account;
    // Awaiting the lock suspends the coroutine instead of blocking its thread. It is released as
    // soon as the one flag is copied, before the rest of the view is built.
    co_await account.session_lock.lock();
    const bool connected = account.session.has_value();
    account.session_lock.unlock();

    // `shortcut` is read once and used for both "wayland" and "shortcut", so these two members
    // agree. An absent pending id or last result becomes null, so the keys are there either way.
    const auto pending = application.dictation.pending_id.get();
    const auto last = application.dictation.last_result.get();
    const auto shortcut = application.shortcuts.status.get();
    co_return nlohmann::json{
        {"settings", settings::encode_settings(application.settings.values.get())},
        {"platform", app.os()},
        // A desktop without global shortcuts (Wayland) is told by the shortcut's state.
        {"wayland", shortcut.wayland.value_or(false)},
        {"desktop", domain::to_json(app.desktop_paths())},
        {"version", app::version},
        {"permissions",
         permissions::to_json(permissions::permission_snapshot(application.permissions))},
        {"release_channel", app::release_channel},
        {"account", auth::account_state_payload(account, connected)},
        {"dictation", dictation::to_json(application.dictation.current_snapshot.get())},
        {"shortcut", shortcuts::to_json(shortcut)},
        {"last", last ? dictation::to_json(*last) : nlohmann::json(nullptr)},
        {"pending", pending ? nlohmann::json(*pending) : nlohmann::json(nullptr)},
    };
}

} // namespace voxlet::program
