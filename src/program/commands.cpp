#include "program/commands.h"

#include "app/app.h"
#include "auth/account_state.h"
#include "auth/auth_commands.h"
#include "auth/sign_in.h"
#include "dictation/manual_result.h"
#include "dictation/publish_snapshot.h"
#include "dictation/recovery.h"
#include "dictation/snapshot.h"
#include "dictation/stop_active_dictation.h"
#include "permissions/microphone_commands.h"
#include "permissions/permissions.h"
#include "program/copy_result_command.h"
#include "program/lifecycle.h"
#include "program/save_settings.h"
#include "program/shortcut_control.h"
#include "program/sign_out.h"
#include "program/state_view.h"
#include "settings/settings_codec.h"
#include "telemetry/usage_events.h"

#include <algorithm>
#include <iterator>

namespace voxlet::program {

namespace {

using nlohmann::json;

Result<json> done(const Status& status) {
    if (!status) {
        return status.error();
    }
    return json(nullptr);
}

Result<json> open_page(app::App& app, const json& args) {
    const auto page = args["page"].get<std::string>();
    const std::string& site = app.addresses().site_url;
    Status opened;
    if (page == "plans") {
        opened = app.platform().opener.open(site + "/pricing");
    } else if (page == "privacy") {
        opened = app.platform().opener.open(site + "/privacy");
    } else if (page == "connections") {
        opened = app.platform().opener.open(site + "/app/desktop/connections");
    } else if (page == "microphone") {
        opened = app.platform().opener.open_microphone_settings();
    } else {
        return fail("Open your system settings and allow microphone access for Voxlet.");
    }
    if (!opened) {
        return fail("Could not open the requested page.");
    }
    return json(nullptr);
}

Result<json> clear_result(app::App& app, const settings::SettingsState& settings,
                          dictation::DictationState& state) {
    if (state.active.get()) {
        return fail("Finish or cancel your dictation before clearing the result.");
    }
    state.last_result.set(std::nullopt);
    dictation::publish_snapshot(app, settings, state, dictation::DictationSnapshot::idle());
    return json(nullptr);
}

Result<json> dismiss_overlay_result(app::App& app, dictation::DictationState& state,
                                    const json& args) {
    const auto result_id = args["resultId"].get<std::string>();
    // Holding the active-dictation lock keeps a new dictation from starting while we settle.
    return state.active.with([&](auto&) -> Result<json> {
        const auto current = state.current_snapshot.get();
        if (dictation::manual_copy_pending(current) && current.id == result_id) {
            const auto settled =
                dictation::settle_manual_result(state, current, dictation::ManualClose::Closed);
            if (settled.done) {
                dictation::finish_manual_result(app, state, settled.sequence);
            }
            return json(nullptr);
        }
        return fail("This result is no longer waiting to be copied.");
    });
}

Result<json> start_login(app::App& app, api::ServiceClient& client, auth::AuthState& account,
                         telemetry::UsageEvents& events) {
    if (account.connecting.exchange(true)) {
        return fail("Finish signing in in your browser first.");
    }
    auth::publish_account_state(app, account, std::nullopt);
    auth::start_sign_in_task(app, client, account, events);
    return json(nullptr);
}

Result<json> report_setup_event(app::App& app, telemetry::UsageEvents& events, const json& args) {
    const auto event = args["event"].get<std::string>();
    if (event != "setup_viewed" && event != "setup_completed") {
        return fail("Unsupported setup event.");
    }
    telemetry::send_usage_event(app, events, event, json::object());
    return json(nullptr);
}

Result<json> request_insertion_permission(Application& application) {
    auto& app = application.app;
    if (application.dictation.active.get()) {
        return fail("Finish your dictation before changing permissions.");
    }
    telemetry::send_usage_event(app, application.usage_events, "permission_requested",
                                {{"permission", "insertion"}});
    return permissions::publish_permissions(app, application.usage_events, application.permissions);
}

Result<json> save_settings_command(Application& application, const json& args) {
    auto decoded = settings::decode_settings(args["settings"]);
    if (!decoded) {
        return fail("The argument settings of the command save_settings is not valid: " +
                    decoded.error().text());
    }
    auto saved = program::save_settings(application, std::move(*decoded));
    if (!saved) {
        return saved.error();
    }
    return json(settings::encode_settings(*saved));
}

boost::asio::awaitable<Result<json>> get_state(Application& application) {
    // Awaited into a local: GCC 12 can corrupt a value awaited directly in a co_return.
    json view = co_await state_view(application);
    co_return view;
}

} // namespace

std::vector<app::Command> core_commands(Application& application) {
    using enum app::ArgType;
    return {
        {"get_state", {}, app::AsyncHandler([&application](app::App&, const json&) {
             return get_state(application);
         })},
        {"save_settings",
         {{"settings", Object}},
         app::SyncHandler([&application](app::App&, const json& args) {
             return save_settings_command(application, args);
         })},
        {"open_settings", {}, app::SyncHandler([](app::App& app, const json&) {
             return done(show_settings(app));
         })},
        {"open_page", {{"page", Text}}, app::SyncHandler(open_page)},
        {"quit_app", {}, app::SyncHandler([&application](app::App&, const json&) -> Result<json> {
             request_exit(application);
             return json(nullptr);
         })},
        {"start_dictation", {}, app::SyncHandler([&application](app::App&, const json&) {
             return done(application.dictations.start());
         })},
        {"stop_dictation",
         {},
         app::SyncHandler([&application](app::App&, const json&) -> Result<json> {
             dictation::stop_active_dictation(application.dictation, dictation::StopKind::Stop);
             return json(nullptr);
         })},
        {"cancel_dictation",
         {},
         app::SyncHandler([&application](app::App&, const json&) -> Result<json> {
             dictation::stop_active_dictation(application.dictation, dictation::StopKind::Cancel);
             return json(nullptr);
         })},
        {"dismiss_overlay_result",
         {{"resultId", Text}},
         app::SyncHandler([&application](app::App& app, const json& args) {
             return dismiss_overlay_result(app, application.dictation, args);
         })},
        {"clear_result", {}, app::SyncHandler([&application](app::App& app, const json&) {
             return clear_result(app, application.settings, application.dictation);
         })},
        {"start_login", {}, app::SyncHandler([&application](app::App& app, const json&) {
             return start_login(app, application.service_client, application.account,
                                application.usage_events);
         })},
        {"get_permissions", {}, app::SyncHandler([&application](app::App& app, const json&) {
             return Result<json>(permissions::publish_permissions(app, application.usage_events,
                                                                  application.permissions));
         })},
        {"request_insertion_permission",
         {},
         app::SyncHandler([&application](app::App&, const json&) {
             return request_insertion_permission(application);
         })},
        {"request_shortcut_permission",
         {},
         app::SyncHandler([&application](app::App&, const json&) {
             return done(program::apply_current_shortcut(application));
         })},
        {"set_shortcut_capture",
         {{"active", Boolean}},
         app::SyncHandler([&application](app::App&, const json& args) -> Result<json> {
             application.shortcuts.capture_active.store(args["active"].get<bool>());
             return json(nullptr);
         })},
        {"report_setup_event",
         {{"event", Text}},
         app::SyncHandler([&application](app::App& app, const json& args) {
             return report_setup_event(app, application.usage_events, args);
         })},
        {"sign_out", {}, app::AsyncHandler([&application](app::App& app, const json&) {
             return sign_out(app, application.service_client, application.settings,
                             application.account, application.dictation);
         })},
    };
}

std::vector<app::Command> application_commands(Application& application) {
    std::vector<app::Command> commands = core_commands(application);
    // Each module adds its own commands here.
    std::ranges::move(auth::auth_commands(application.service_client, application.account),
                      std::back_inserter(commands));
    std::ranges::move(dictation::dictation_commands(application.service_client,
                                                    application.settings, application.account,
                                                    application.dictation),
                      std::back_inserter(commands));
    std::ranges::move(permissions::microphone_commands(
                          application.settings, application.usage_events, application.permissions,
                          [&application] { return application.dictation.active.get() != nullptr; }),
                      std::back_inserter(commands));
    std::ranges::move(program::output_commands(application.usage_events, application.dictation),
                      std::back_inserter(commands));
    return commands;
}

} // namespace voxlet::program
