#include "platform/linux/global_shortcuts_portal.h"

#include "platform/linux/global_shortcuts_bindings.h"
#include "platform/linux/portal_trigger.h"
#include "platform/linux/shortcut_keys_kde.h"

#include <string_view>
#include <utility>

namespace voxlet::platform {

namespace {

constexpr const char* shortcuts_interface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* session_interface = "org.freedesktop.portal.Session";
// The one shortcut this program binds; the desktop keeps its trigger under this id.
constexpr const char* shortcut_id = "dictation";
constexpr const char* shortcut_description = "Start and stop a dictation";
constexpr const char* session_token = "voxlet_dictation";

const char* const session_refused = "The desktop did not open a shortcut session for Voxlet.";
const char* const bind_cancelled = "The shortcut was not allowed in the desktop's dialog.";
const char* const bind_failed = "The desktop could not bind Voxlet's shortcut.";
const char* const no_keys =
    "The desktop bound no keys to Voxlet's shortcut. Choose them for Voxlet in the desktop's "
    "keyboard settings, or bind voxlet --start to a key press and voxlet --stop to its release "
    "there.";
const char* const session_ended = "The desktop ended Voxlet's shortcut session.";

GVariant* new_options(const std::string& token) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    return g_variant_builder_end(&options);
}

// The session handle of a CreateSession response: a string in the portal's first versions, an
// object path in later ones.
std::string session_handle_of(GVariant* results) {
    if (results == nullptr) {
        return {};
    }
    const GVariantPtr handle(g_variant_lookup_value(results, "session_handle", nullptr));
    if (handle && (g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_STRING) ||
                   g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_OBJECT_PATH))) {
        return g_variant_get_string(handle.get(), nullptr);
    }
    return {};
}

// The desktop's description of this program's trigger in a list of shortcuts (a(sa{sv})); empty
// when the shortcut is not in the list or has no trigger.
std::string trigger_description_of(GVariant* shortcuts) {
    if (shortcuts == nullptr || !g_variant_is_of_type(shortcuts, G_VARIANT_TYPE("a(sa{sv})"))) {
        return {};
    }
    GVariantIter iter;
    g_variant_iter_init(&iter, shortcuts);
    const gchar* id = nullptr;
    GVariant* properties = nullptr;
    std::string description;
    while (g_variant_iter_loop(&iter, "(&s@a{sv})", &id, &properties)) {
        if (std::string_view(id) != shortcut_id) {
            continue;
        }
        const gchar* text = nullptr;
        if (g_variant_lookup(properties, "trigger_description", "&s", &text)) {
            description = text;
        }
    }
    return description;
}

// The one shortcut with `trigger` as the preferred trigger, as the portal's a(sa{sv}).
GVariant* new_shortcuts(const std::string& trigger) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description",
                          g_variant_new_string(shortcut_description));
    g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                          g_variant_new_string(trigger.c_str()));
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    g_variant_builder_add(&shortcuts, "(s@a{sv})", shortcut_id, g_variant_builder_end(&properties));
    return g_variant_builder_end(&shortcuts);
}

Result<std::string> outcome_of(const std::string& description) {
    if (description.empty()) {
        return fail(no_keys);
    }
    return Result<std::string>(boost::system::in_place_value, description);
}

} // namespace

Result<std::unique_ptr<PortalGlobalShortcuts>>
PortalGlobalShortcuts::create(PortalConnection& portal) {
    if (!portal.interface_version(shortcuts_interface)) {
        return fail(no_shortcut_portal);
    }
    return std::unique_ptr<PortalGlobalShortcuts>(new PortalGlobalShortcuts(portal));
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
    (void)unregister_all();
    // The session's signals and answers still on their way name this object; on the portal's
    // thread they learn it is gone.
    m_portal.run_and_wait([this] { *m_alive = false; });
}

void PortalGlobalShortcuts::set_binding_listener(
    std::function<void(Result<std::string>)> listener) {
    const std::lock_guard lock(m_call_mutex);
    m_listener = std::move(listener);
}

Status PortalGlobalShortcuts::unregister_all() {
    {
        const std::lock_guard lock(m_call_mutex);
        ++m_generation;
        m_handler = nullptr;
    }
    m_portal.post([this] { end_session(); });
    return {};
}

Status PortalGlobalShortcuts::register_shortcut(const shortcuts::Accelerator& accelerator,
                                                std::function<void(ShortcutState)> handler) {
    const auto trigger = portal_trigger(accelerator);
    if (!trigger) {
        return fail(bind_failed);
    }
    std::uint64_t generation = 0;
    {
        const std::lock_guard lock(m_call_mutex);
        generation = ++m_generation;
        m_handler = std::move(handler);
    }
    m_portal.post([this, generation, trigger = *trigger] {
        if (m_creating) {
            // The session's name is the same every time, so a second one waits for the first's
            // answer, which finds itself stale and makes way.
            m_next = std::pair(generation, trigger);
            return;
        }
        end_session([this, alive = m_alive, generation, trigger] {
            if (*alive) {
                create_session(generation, trigger);
            }
        });
    });
    return {};
}

void PortalGlobalShortcuts::create_session(std::uint64_t generation, const std::string& trigger) {
    m_creating = true;
    m_portal.request(
        shortcuts_interface, "CreateSession",
        [trigger](const std::string& token) {
            GVariantBuilder options;
            g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&options, "{sv}", "handle_token",
                                  g_variant_new_string(token.c_str()));
            // The desktop may keep the binding under the session's name (KDE Plasma names its
            // shortcut component after it), so every start of the program uses the same one
            // and finds the keys the user bound before.
            g_variant_builder_add(&options, "{sv}", "session_handle_token",
                                  g_variant_new_string(session_token));
            // Plasma 5.27 binds only the shortcuts given here; later versions bind those of
            // BindShortcuts, which follows.
            g_variant_builder_add(&options, "{sv}", "shortcuts", new_shortcuts(trigger));
            return g_variant_new("(@a{sv})", g_variant_builder_end(&options));
        },
        [this, alive = m_alive, generation, trigger](PortalResponse response) {
            if (!*alive) {
                return;
            }
            m_creating = false;
            const std::string session = session_handle_of(response.results.get());
            bool stale = false;
            {
                const std::lock_guard lock(m_call_mutex);
                stale = generation != m_generation;
            }
            if (stale) {
                // A newer registration or unregister_all came first: this session goes, and
                // the newer registration, if any, follows once it has gone.
                m_portal.close_session(session, [this, alive, next = std::exchange(m_next, {})] {
                    if (*alive && next) {
                        create_session(next->first, next->second);
                    }
                });
                return;
            }
            if (response.answer != PortalAnswer::Granted || session.empty()) {
                report(generation, fail(session_refused));
                return;
            }
            m_session = session;
            m_session_generation = generation;
            subscribe(shortcuts_interface, "Activated", PortalConnection::object_path);
            subscribe(shortcuts_interface, "Deactivated", PortalConnection::object_path);
            subscribe(shortcuts_interface, "ShortcutsChanged", PortalConnection::object_path);
            subscribe(session_interface, "Closed", m_session.c_str());
            // A session of the same name may find its keys bound from an earlier start (Plasma
            // 5.27 binds them with the session, and keeps them); binding again would open the
            // desktop's shortcut settings each time, so only a session without keys binds.
            list(generation, [this, generation, trigger] { bind(generation, trigger); });
        });
}

void PortalGlobalShortcuts::bind(std::uint64_t generation, const std::string& trigger) {
    const std::string session = m_session;
    m_portal.request(
        shortcuts_interface, "BindShortcuts",
        [session, trigger](const std::string& token) {
            return g_variant_new("(o@a(sa{sv})s@a{sv})", session.c_str(), new_shortcuts(trigger),
                                 "", new_options(token));
        },
        [this, alive = m_alive, generation](PortalResponse response) {
            if (!*alive) {
                return;
            }
            switch (response.answer) {
            case PortalAnswer::Granted: {
                const GVariantPtr shortcuts(
                    response.results ? g_variant_lookup_value(response.results.get(), "shortcuts",
                                                              G_VARIANT_TYPE("a(sa{sv})"))
                                     : nullptr);
                const std::string description = trigger_description_of(shortcuts.get());
                if (description.empty()) {
                    // Plasma 5.27 answers here with none; the session's own list tells what is
                    // bound.
                    list(generation, {});
                    return;
                }
                report(generation, checked_outcome(description));
                return;
            }
            case PortalAnswer::Cancelled:
                report(generation, fail(bind_cancelled));
                return;
            case PortalAnswer::Failed:
                report(generation, fail(bind_failed));
                return;
            }
        });
}

void PortalGlobalShortcuts::list(std::uint64_t generation, std::function<void()> when_unbound) {
    const std::string session = m_session;
    m_portal.request(
        shortcuts_interface, "ListShortcuts",
        [session](const std::string& token) {
            return g_variant_new("(o@a{sv})", session.c_str(), new_options(token));
        },
        [this, alive = m_alive, generation,
         when_unbound = std::move(when_unbound)](PortalResponse response) {
            if (!*alive) {
                return;
            }
            const GVariantPtr shortcuts(response.answer == PortalAnswer::Granted && response.results
                                            ? g_variant_lookup_value(response.results.get(),
                                                                     "shortcuts",
                                                                     G_VARIANT_TYPE("a(sa{sv})"))
                                            : nullptr);
            auto outcome = checked_outcome(trigger_description_of(shortcuts.get()));
            if (!outcome && when_unbound) {
                when_unbound();
                return;
            }
            if (response.answer != PortalAnswer::Granted) {
                report(generation, fail(bind_failed));
                return;
            }
            report(generation, outcome);
        });
}

Result<std::string> PortalGlobalShortcuts::checked_outcome(const std::string& description) const {
    // A description is no proof of keys on Plasma 5.27, whose portal repeats the offered trigger
    // when its shortcut service gave the keys to another component; that service knows.
    if (!description.empty()) {
        if (const auto has_keys = kde_shortcut_has_keys(m_portal.bus(), session_token, shortcut_id);
            has_keys && !*has_keys) {
            return fail(no_keys);
        }
    }
    return outcome_of(description);
}

void PortalGlobalShortcuts::subscribe(const char* interface, const char* signal, const char* path) {
    m_subscriptions.push_back(g_dbus_connection_signal_subscribe(
        m_portal.bus(), PortalConnection::service, interface, signal, path, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &PortalGlobalShortcuts::on_signal, this, nullptr));
}

void PortalGlobalShortcuts::end_session(std::function<void()> ended) {
    for (const guint subscription : m_subscriptions) {
        g_dbus_connection_signal_unsubscribe(m_portal.bus(), subscription);
    }
    m_subscriptions.clear();
    m_portal.close_session(std::exchange(m_session, {}), std::move(ended));
}

void PortalGlobalShortcuts::report(std::uint64_t generation, const Result<std::string>& outcome) {
    const std::lock_guard lock(m_call_mutex);
    if (generation == m_generation && m_listener) {
        m_listener(outcome);
    }
}

void PortalGlobalShortcuts::press(std::uint64_t generation, ShortcutState state) {
    const std::lock_guard lock(m_call_mutex);
    if (generation == m_generation && m_handler) {
        m_handler(state);
    }
}

void PortalGlobalShortcuts::on_signal(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                      const gchar* /*path*/, const gchar* /*interface*/,
                                      const gchar* signal, GVariant* parameters, gpointer self) {
    auto* shortcuts = static_cast<PortalGlobalShortcuts*>(self);
    const std::string_view name(signal);
    const std::uint64_t generation = shortcuts->m_session_generation;
    if (name == "Closed") {
        shortcuts->end_session();
        shortcuts->report(generation, fail(session_ended));
        return;
    }
    // The portal's signals name the session they belong to; other programs' sessions are not
    // this one's. (The bus cannot filter on an object path as the first argument.)
    const gchar* session = nullptr;
    if (name == "ShortcutsChanged") {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oa(sa{sv}))"))) {
            return;
        }
        GVariant* list = nullptr;
        g_variant_get(parameters, "(&o@a(sa{sv}))", &session, &list);
        const GVariantPtr owned(list);
        if (shortcuts->m_session != session) {
            return;
        }
        shortcuts->report(generation, shortcuts->checked_outcome(trigger_description_of(list)));
        return;
    }
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) {
        return;
    }
    const gchar* id = nullptr;
    g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
    if (shortcuts->m_session != session || std::string_view(id) != shortcut_id) {
        return;
    }
    shortcuts->press(generation,
                     name == "Activated" ? ShortcutState::Pressed : ShortcutState::Released);
}

} // namespace voxlet::platform
