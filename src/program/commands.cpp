#include "program/commands.h"

#include "app/app.h"
#include "app/typed_commands.h"
#include "auth/commands.h"
#include "dictation/commands.h"
#include "permissions/commands.h"
#include "program/exit.h"
#include "program/lifecycle.h"
#include "program/save_settings.h"
#include "program/shortcut_control.h"
#include "program/sign_out.h"
#include "program/state_view.h"
#include "settings/settings_codec.h"
#include "shortcuts/commands.h"
#include "telemetry/commands.h"

#include <algorithm>
#include <iterator>

namespace voxlet::program {

using nlohmann::json;

std::vector<app::ArgSpec> OpenPageArguments::declared() {
    return {{"page", app::ArgType::Text}};
}

Result<OpenPageArguments> OpenPageArguments::decode(const json& args) {
    return OpenPageArguments{.page = args["page"].get<std::string>()};
}

std::vector<app::ArgSpec> SaveSettingsArguments::declared() {
    return {{"settings", app::ArgType::Object}};
}

Result<SaveSettingsArguments> SaveSettingsArguments::decode(const json& args) {
    auto decoded = settings::decode_settings(args["settings"]);
    if (!decoded) {
        return fail("The argument settings of the command save_settings is not valid: " +
                    decoded.error().text());
    }
    return SaveSettingsArguments{.settings = std::move(*decoded)};
}

namespace {

Status open_page(app::App& app, const std::string& page) {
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
    return {};
}

Result<json> save_settings_command(Application& application, settings::Settings wanted) {
    auto saved = program::save_settings(application, std::move(wanted));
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
    return {
        app::async_command("get_state", [&application] { return get_state(application); }),
        app::sync_command<SaveSettingsArguments>("save_settings",
                                                 [&application](const SaveSettingsArguments& args) {
                                                     return save_settings_command(application,
                                                                                  args.settings);
                                                 }),
        app::sync_command("open_settings", [](app::App& app) { return show_settings(app); }),
        app::sync_command<OpenPageArguments>(
            "open_page",
            [](app::App& app, const OpenPageArguments& args) { return open_page(app, args.page); }),
        app::sync_command("quit_app",
                          [&application] {
                              request_exit(application);
                              return Status{};
                          }),
        app::async_command("sign_out",
                           [&application](app::App& app) {
                               return sign_out(app, application.service_client,
                                               application.settings, application.account,
                                               application.dictation);
                           }),
    };
}

std::vector<app::Command> application_commands(Application& application) {
    std::vector<app::Command> commands = core_commands(application);
    // Each feature adds its own table here.
    const auto add = [&commands](std::vector<app::Command> table) {
        std::ranges::move(table, std::back_inserter(commands));
    };
    add(dictation::dictation_commands(application.dictations));
    add(auth::auth_commands(application.service_client, application.account,
                            application.usage_events));
    add(permissions::permissions_commands(
        application.settings, application.usage_events, application.permissions,
        [&application] { return application.dictation.active.get() != nullptr; }));
    add(shortcuts::shortcut_commands(
        application.shortcuts, [&application] { return apply_current_shortcut(application); }));
    add(telemetry::telemetry_commands(application.usage_events));
    return commands;
}

} // namespace voxlet::program
