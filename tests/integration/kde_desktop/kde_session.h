#pragma once

// Helpers for tests inside a headless KDE Plasma session (scripts/peers/with-kde): the layout
// switcher, a native Wayland window to type into, and keys pressed as a person presses them.

#include "platform/linux/portal_connection.h"
#include "support/desktop_session.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

namespace voxlet::testing {

using platform::PortalConnection;
using platform::PortalResponse;

// Calls a method of another program on the session bus and waits for its answer; false when it
// failed.
inline bool call_on_session_bus(const char* service, const char* path, const char* interface,
                                const char* method, GVariant* parameters) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
        return false;
    }
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, service, path, interface, method, parameters, nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_object_unref(bus);
    if (reply == nullptr) {
        ADD_FAILURE() << method << ": " << error->message;
        g_error_free(error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

// kwin's layouts are "us,de" (VOXLET_KDE_LAYOUT): the one in use is switched as the desktop's
// layout switcher does.
inline void use_layout(std::uint32_t index) {
    ASSERT_TRUE(call_on_session_bus("org.kde.keyboard", "/Layouts", "org.kde.KeyboardLayouts",
                                    "setLayout", g_variant_new("(u)", index)));
}

// Sets the keys of Voxlet's action as the desktop's keyboard settings do, in Qt's key codes
// (Qt::CTRL | Qt::ALT | Qt::Key_D is 0x0C000044); none removes them.
inline bool set_keys_in_desktop_settings(std::initializer_list<gint32> keys) {
    const char* action[] = {"voxlet_dictation", "dictation", "voxlet_dictation",
                            "Start and stop a dictation", nullptr};
    GVariantBuilder codes;
    g_variant_builder_init(&codes, G_VARIANT_TYPE("ai"));
    for (const gint32 key : keys) {
        g_variant_builder_add(&codes, "i", key);
    }
    return call_on_session_bus("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel",
                               "setForeignShortcut",
                               g_variant_new("(^as@ai)", action, g_variant_builder_end(&codes)));
}

// A native Wayland GTK window with one text view that reports its text and its focus.
class TextTarget : public ReportingWindow {
public:
    TextTarget() : ReportingWindow(VOXLET_WAYLAND_TEXT_TARGET, {}) {}
    bool focused() {
        while (const auto line = next_line(std::chrono::seconds(15))) {
            if (*line == "focused") {
                return true;
            }
        }
        return false;
    }
};

// Keys pressed as a person presses them: through a RemoteDesktop session of the test's own,
// by their evdev codes.
class PhysicalKeys {
public:
    PhysicalKeys() : m_connection(PortalConnection::create().value()) {
        // KDE's backend refuses a start until it has seen the outputs, which a loaded machine
        // may take a moment longer for than the session's start waits.
        for (int attempt = 0; attempt < 5 && !m_ready; ++attempt) {
            if (attempt > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            std::promise<bool> started;
            auto done = started.get_future();
            m_connection->post([this, &started] { create(started); });
            m_ready =
                done.wait_for(std::chrono::seconds(20)) == std::future_status::ready && done.get();
        }
    }
    [[nodiscard]] bool ready() const { return m_ready; }

    void press(std::initializer_list<int> codes) {
        for (const int code : codes) {
            key(code, 1);
        }
    }
    void release(std::initializer_list<int> codes) {
        for (const int code : codes) {
            key(code, 0);
        }
    }

private:
    void key(int code, std::uint32_t state) {
        std::promise<void> answered;
        m_connection->post([&] {
            GVariantBuilder options;
            g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
            m_connection->call("org.freedesktop.portal.RemoteDesktop", "NotifyKeyboardKeycode",
                               g_variant_new("(o@a{sv}iu)", m_session.c_str(),
                                             g_variant_builder_end(&options), code, state),
                               [&](const Result<platform::GVariantPtr>&) { answered.set_value(); });
        });
        answered.get_future().wait();
    }
    static GVariant* options(const std::string& token, std::uint32_t types = 0) {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token",
                              g_variant_new_string(token.c_str()));
        if (types != 0) {
            g_variant_builder_add(&options, "{sv}", "types", g_variant_new_uint32(types));
        }
        return g_variant_builder_end(&options);
    }
    void create(std::promise<bool>& started) {
        constexpr const char* remote = "org.freedesktop.portal.RemoteDesktop";
        m_connection->request(
            remote, "CreateSession",
            [](const std::string& token) {
                GVariantBuilder o;
                g_variant_builder_init(&o, G_VARIANT_TYPE_VARDICT);
                g_variant_builder_add(&o, "{sv}", "handle_token",
                                      g_variant_new_string(token.c_str()));
                g_variant_builder_add(&o, "{sv}", "session_handle_token",
                                      g_variant_new_string(token.c_str()));
                return g_variant_new("(@a{sv})", g_variant_builder_end(&o));
            },
            [this, &started, remote](PortalResponse response) {
                const gchar* handle = nullptr;
                if (response.results == nullptr ||
                    !g_variant_lookup(response.results.get(), "session_handle", "&s", &handle)) {
                    started.set_value(false);
                    return;
                }
                m_session = handle;
                m_connection->request(
                    remote, "SelectDevices",
                    [this](const std::string& token) {
                        return g_variant_new("(o@a{sv})", m_session.c_str(), options(token, 1));
                    },
                    [this, &started, remote](const PortalResponse& selected) {
                        if (selected.answer != platform::PortalAnswer::Granted) {
                            ADD_FAILURE()
                                << "SelectDevices answered " << static_cast<int>(selected.answer);
                        }
                        m_connection->request(
                            remote, "Start",
                            [this](const std::string& token) {
                                return g_variant_new("(os@a{sv})", m_session.c_str(), "",
                                                     options(token));
                            },
                            [&started](const PortalResponse& answer) {
                                started.set_value(answer.answer == platform::PortalAnswer::Granted);
                            });
                    });
            });
    }

    std::unique_ptr<PortalConnection> m_connection;
    std::string m_session;
    bool m_ready = false;
};

} // namespace voxlet::testing
