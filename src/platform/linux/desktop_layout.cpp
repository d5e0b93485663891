/*
 * Asks the running desktop for its keyboard layout through that desktop's own channel: kwin over
 * D-Bus and then a settings file on KDE, GSettings on GNOME. A source with nothing to tell returns
 * nullopt, which lets desktop_layout try the next one or end with a default LayoutName. Nothing is
 * cached, so a call sees the settings of that moment, and the D-Bus calls block the calling thread
 * until they are answered or time out.
 */
#include "platform/linux/desktop_layout.h"

#include "platform/linux/gobject_ptr.h"

#include <cstdlib>
#include <string_view>

namespace voxlet::platform {

namespace {

// Compares whole entries and minds case: "ubuntu:GNOME" matches "GNOME" but neither "gnome" nor
// "GNO".
bool desktop_is(std::string_view name) {
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    if (desktops == nullptr) {
        return false;
    }
    // A colon-separated list, such as "ubuntu:GNOME".
    std::string_view rest(desktops);
    while (!rest.empty()) {
        const auto end = rest.find(':');
        if (rest.substr(0, end) == name) {
            return true;
        }
        // After the last entry there is no colon, and the empty rest ends the loop; substr(npos +
        // 1) would wrap to 0 and start over for ever.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return false;
}

// "de+nodeadkeys", GNOME's way of naming a layout with its variant.
LayoutName layout_of_source(std::string_view id) {
    // Only the first plus splits: "de+nodeadkeys" has it at 2 and gives "de" and "nodeadkeys",
    // while a plain "us" keeps an empty variant.
    const auto plus = id.find('+');
    if (plus == std::string_view::npos) {
        return LayoutName{.layout = std::string(id), .variant = {}};
    }
    return LayoutName{.layout = std::string(id.substr(0, plus)),
                      .variant = std::string(id.substr(plus + 1))};
}

// kwin serves its layouts only while more than one is set.
std::optional<LayoutName> kwin_layout(GDBusConnection* bus) {
    // With no error argument, a missing service, a timeout or a reply of another type all come
    // back as null. Each call waits at most 2000 ms, and kwin's service is not started for it.
    const auto call = [bus](const char* method, const GVariantType* type) {
        return GVariantPtr(g_dbus_connection_call_sync(
            bus, "org.kde.keyboard", "/Layouts", "org.kde.KeyboardLayouts", method, nullptr, type,
            G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr));
    };
    const GVariantPtr list = call("getLayoutsList", G_VARIANT_TYPE("(a(sss))"));
    const GVariantPtr current = call("getLayout", G_VARIANT_TYPE("(u)"));
    if (!list || !current) {
        return std::nullopt;
    }
    std::uint32_t index = 0;
    g_variant_get(current.get(), "(u)", &index);
    GVariant* layouts = nullptr;
    // The "@" format hands over a new reference, so `owned` has to release it.
    g_variant_get(list.get(), "(@a(sss))", &layouts);
    const GVariantPtr owned(layouts);
    // The list and the index come from two separate calls and may disagree if the layouts change
    // in between. An empty list ends here too, as index 0 is not below 0.
    if (index >= g_variant_n_children(layouts)) {
        return std::nullopt;
    }
    const gchar* layout = nullptr;
    const gchar* variant = nullptr;
    // "&s" lends pointers into the list's own data, so they hold only while `owned` lives; the
    // LayoutName below copies them. The third string is skipped.
    g_variant_get_child(layouts, index, "(&s&s&s)", &layout, &variant, nullptr);
    return LayoutName{.layout = layout, .variant = variant};
}

// The first layout of the keyboard settings' file, where kwin serves no list.
std::optional<LayoutName> kxkbrc_layout() {
    const base::CHandle<GKeyFile, &g_key_file_unref> file(g_key_file_new());
    GKeyFile* raw = file.get();
    const GCharPtr<gchar> path(g_build_filename(g_get_user_config_dir(), "kxkbrc", nullptr));
    if (!g_key_file_load_from_file(raw, path.get(), G_KEY_FILE_NONE, nullptr)) {
        return std::nullopt;
    }
    // Both lists are comma-separated and run in parallel: "us,de" with ",nodeadkeys" gives "us"
    // and an empty variant, since the variant's place counts even when it is blank.
    const GCharPtr<gchar> layouts(g_key_file_get_string(raw, "Layout", "LayoutList", nullptr));
    if (!layouts || *layouts.get() == '\0') {
        return std::nullopt;
    }
    const GCharPtr<gchar> variants(g_key_file_get_string(raw, "Layout", "VariantList", nullptr));
    const std::string_view first(layouts.get());
    const std::string_view first_variant(variants ? variants.get() : "");
    return LayoutName{.layout = std::string(first.substr(0, first.find(','))),
                      .variant = std::string(first_variant.substr(0, first_variant.find(',')))};
}

std::optional<LayoutName> gnome_layout() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) {
        return std::nullopt;
    }
    constexpr const char* schema_id = "org.gnome.desktop.input-sources";
    // g_settings_new aborts the program when its schema is not installed, so the schema is looked
    // up first. TRUE searches the parent sources as well.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schema_id, TRUE);
    if (schema == nullptr) {
        return std::nullopt;
    }
    // The lookup only proves that the schema exists; its reference is not needed further.
    g_settings_schema_unref(schema);
    const GObjectPtr<GSettings> settings(g_settings_new(schema_id));
    // The source used last is the one in use; before any switch, the first configured.
    for (const char* key : {"mru-sources", "sources"}) {
        const GVariantPtr sources(g_settings_get_value(settings.get(), key));
        GVariantIter iter;
        g_variant_iter_init(&iter, sources.get());
        const gchar* type = nullptr;
        const gchar* id = nullptr;
        // Entries of other types, such as input methods, carry no XKB layout and are passed over.
        // If the first key holds no "xkb" entry, the second is tried. The borrowed id is copied
        // before `sources` is released.
        while (g_variant_iter_next(&iter, "(&s&s)", &type, &id)) {
            if (std::string_view(type) == "xkb") {
                return layout_of_source(id);
            }
        }
    }
    return std::nullopt;
}

} // namespace

LayoutName desktop_layout(GDBusConnection* session_bus) {
    std::optional<LayoutName> layout;
    if (desktop_is("KDE")) {
        layout = kwin_layout(session_bus);
        if (!layout) {
            layout = kxkbrc_layout();
        }
    } else if (desktop_is("GNOME")) {
        layout = gnome_layout();
    }
    return layout.value_or(LayoutName{});
}

} // namespace voxlet::platform
