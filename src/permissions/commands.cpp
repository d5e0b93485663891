/*
 * Builds the command table for permissions and microphones. The handlers hold references to the
 * shared settings, events and permission state, and pass the work on to the permission and audio
 * functions. Requests depend on the dictation_running callback, asked anew at each call, while the
 * two queries run without it.
 */
#include "permissions/commands.h"

#include "app/app.h"
#include "app/typed_commands.h"
#include "audio/devices.h"
#include "permissions/microphone_test.h"
#include "permissions/permissions.h"

namespace voxlet::permissions {

namespace {

Result<nlohmann::json>
request_insertion_permission(app::App& app, telemetry::UsageEvents& events,
                             PermissionsState& permissions,
                             const std::function<bool()>& dictation_running) {
    // Refused before anything is sent or published, so a request made during a dictation leaves no
    // usage event behind.
    if (dictation_running()) {
        return fail("Finish your dictation before changing permissions.");
    }
    telemetry::send_usage_event(app, events, "permission_requested", {{"permission", "insertion"}});
    return publish_permissions(app, events, permissions);
}

} // namespace

std::vector<app::Command> permissions_commands(const settings::SettingsState& settings,
                                               telemetry::UsageEvents& events,
                                               PermissionsState& permissions,
                                               std::function<bool()> dictation_running) {
    using nlohmann::json;
    // The order of the entries matters: a braced list is evaluated from first to last, so
    // request_insertion_permission copies dictation_running before the last entry moves it away.
    // An entry added after that one would capture a moved-from function.
    return {
        app::sync_command("get_permissions",
                          [&events, &permissions](app::App& app) {
                              return Result<json>(publish_permissions(app, events, permissions));
                          }),
        app::sync_command("request_insertion_permission",
                          [&events, &permissions, dictation_running](app::App& app) {
                              return request_insertion_permission(app, events, permissions,
                                                                  dictation_running);
                          }),
        app::sync_command("list_microphones",
                          [](app::App& app) {
                              return Result<json>(
                                  json(audio::list_microphones(app.platform().audio)));
                          }),
        app::async_command("request_microphone_permission",
                           [&settings, &events, &permissions,
                            dictation_running = std::move(dictation_running)](app::App& app) {
                               // The callback is handed on instead of being tested here, unlike in
                               // the insertion request, which checks it before doing anything.
                               return request_microphone_permission(app, settings, events,
                                                                    permissions, dictation_running);
                           }),
    };
}

} // namespace voxlet::permissions
