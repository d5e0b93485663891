/*
 * Starts other programs for the desktop through GIO: the default handler of an address, or the
 * first sound settings program that is installed and starts. Both paths build a new launch context
 * that strips the withheld variables, and both turn failure into a fixed sentence, so GLib's own
 * error text is freed and not passed on.
 */
#include "platform/linux/opener_gio.h"

#include "platform/linux/gobject_ptr.h"

#include <gio/gio.h>

#include <array>

namespace voxlet::platform {

namespace {

// The sound settings of the common desktops, opened on their input page where they have one.
struct SoundSettings {
    const char* program;
    const char* command_line;
};
// Tried from top to bottom, so the order is the preference when several are installed.
constexpr std::array<SoundSettings, 4> sound_settings{{
    {"gnome-control-center", "gnome-control-center sound"},
    {"systemsettings", "systemsettings kcm_pulseaudio"},
    {"pavucontrol", "pavucontrol --tab=4"},
    {"pavucontrol-qt", "pavucontrol-qt --tab=4"},
}};

GObjectPtr<GAppLaunchContext> launch_context(const std::vector<std::string>& withheld) {
    GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
    for (const auto& name : withheld) {
        // Changes only the environment handed to the started program; this process keeps its
        // variables.
        g_app_launch_context_unsetenv(context.get(), name.c_str());
    }
    return context;
}

} // namespace

Status GioOpener::open(const std::string& uri) {
    GError* raw_error = nullptr;
    const auto context = launch_context(m_withheld);
    const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), context.get(), &raw_error);
    const GErrorPtr error(raw_error);
    if (!launched) {
        return fail("No program could open the address.");
    }
    return {};
}

Status GioOpener::open_microphone_settings() {
    for (const auto& settings : sound_settings) {
        GCharPtr<char> found(g_find_program_in_path(settings.program));
        if (!found) {
            continue;
        }
        GError* raw_error = nullptr;
        GObjectPtr<GAppInfo> app(g_app_info_create_from_commandline(
            settings.command_line, nullptr, G_APP_INFO_CREATE_NONE, &raw_error));
        const GErrorPtr creation_error(raw_error);
        // GLib expects a null error pointer on entry. Without the reset, a failed creation would
        // also leave both owners holding the same error, since the launch is then skipped, and it
        // would be freed twice.
        raw_error = nullptr;
        const auto context = launch_context(m_withheld);
        const bool launched =
            app && g_app_info_launch(app.get(), nullptr, context.get(), &raw_error);
        const GErrorPtr launch_error(raw_error);
        if (launched) {
            return {};
        }
    }
    return fail("No sound settings were found on this desktop.");
}

} // namespace voxlet::platform
