/*
 * Asks the KDE global-shortcut service over D-Bus whether an action has a key bound. Three
 * blocking calls run in turn, each building on the one before: the component list yields a name
 * ending in the session token, that name yields an object path, and the path yields the shortcut
 * entries. A failed call or an unmatched component ends the chain with nullopt, which is distinct
 * from false.
 */
#include "platform/linux/shortcut_keys_kde.h"

#include "platform/linux/gobject_ptr.h"

#include <string_view>

namespace voxlet::platform {

namespace {

constexpr const char* service = "org.kde.kglobalaccel";
// Applies to each call, so a full query of three calls can block its thread for about 6000 ms.
constexpr int call_limit_ms = 2000;

GVariantPtr call(GDBusConnection* bus, const char* path, const char* interface, const char* method,
                 GVariant* parameters, const GVariantType* reply) {
    // Without auto-start, an absent service gives an error instead of being launched. Errors,
    // timeouts and replies of another type come back as null.
    return GVariantPtr(g_dbus_connection_call_sync(
        bus, service, path, interface, method, parameters, reply, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        call_limit_ms, nullptr, nullptr));
}

// The component's name: the session's name itself, or ending in it where the desktop puts the
// program's id in front.
std::optional<std::string> component_named_after(GDBusConnection* bus,
                                                 const std::string& session_token) {
    const GVariantPtr components = call(bus, "/kglobalaccel", "org.kde.KGlobalAccel",
                                        "allMainComponents", nullptr, G_VARIANT_TYPE("(aas)"));
    if (!components) {
        return std::nullopt;
    }
    GVariantIter* outer = nullptr;
    g_variant_get(components.get(), "(aas)", &outer);
    std::optional<std::string> found;
    GVariantIter* names = nullptr;
    while (!found && g_variant_iter_next(outer, "as", &names)) {
        const gchar* unique = nullptr;
        // Tests the first string of each inner list. It is borrowed from the reply, so a match is
        // copied into `found`.
        if (g_variant_iter_next(names, "&s", &unique) &&
            std::string_view(unique).ends_with(session_token)) {
            found = unique;
        }
        g_variant_iter_free(names);
    }
    g_variant_iter_free(outer);
    return found;
}

} // namespace

std::optional<bool> kde_shortcut_has_keys(GDBusConnection* bus, const std::string& session_token,
                                          const std::string& action) {
    const auto component = component_named_after(bus, session_token);
    if (!component) {
        return std::nullopt;
    }
    const GVariantPtr path = call(bus, "/kglobalaccel", "org.kde.KGlobalAccel", "getComponent",
                                  g_variant_new("(s)", component->c_str()), G_VARIANT_TYPE("(o)"));
    if (!path) {
        return std::nullopt;
    }
    const gchar* object = nullptr;
    g_variant_get(path.get(), "(&o)", &object);
    const GVariantPtr infos = call(bus, object, "org.kde.kglobalaccel.Component",
                                   "allShortcutInfos", nullptr, G_VARIANT_TYPE("(a(ssssssaiai))"));
    if (!infos) {
        return std::nullopt;
    }
    GVariantIter* entries = nullptr;
    g_variant_get(infos.get(), "(a(ssssssaiai))", &entries);
    bool has_keys = false;
    const gchar* name = nullptr;
    GVariantIter* keys = nullptr;
    // The borrowed strings live as long as `infos`, but `keys` is a new iterator for each entry
    // and must be freed each round.
    while (g_variant_iter_next(entries, "(&s&s&s&s&s&saiai)", &name, nullptr, nullptr, nullptr,
                               nullptr, nullptr, &keys, nullptr)) {
        gint32 key = 0;
        while (std::string_view(name) == action && g_variant_iter_next(keys, "i", &key)) {
            // Zero entries do not count as keys: [0, 0] leaves false, [0, 81] gives true. An
            // action that is not listed also ends as false.
            has_keys = has_keys || key != 0;
        }
        g_variant_iter_free(keys);
    }
    g_variant_iter_free(entries);
    return has_keys;
}

} // namespace voxlet::platform
