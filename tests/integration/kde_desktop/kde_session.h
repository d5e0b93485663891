#pragma once

// Helpers for tests inside a headless KDE Plasma session (scripts/peers/with-kde): the layout
// switcher, a native Wayland window to type into, and keys pressed as a person presses them.

#include "platform/linux/portal_connection.h"
#include "support/desktop_session.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

namespace voxlet::testing {

using platform::PortalConnection;
using platform::PortalResponse;

// kwin's layouts are "us,de" (VOXLET_KDE_LAYOUT): the one in use is switched as the desktop's
// layout switcher does.
inline void use_layout(std::uint32_t index) {
    ASSERT_EQ(std::system(("busctl --user call org.kde.keyboard /Layouts org.kde.KeyboardLayouts "
                           "setLayout u " +
                           std::to_string(index) + " >/dev/null")
                              .c_str()),
              0);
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
        std::promise<bool> started;
        auto done = started.get_future();
        m_connection->post([this, &started] { create(started); });
        m_ready =
            done.wait_for(std::chrono::seconds(20)) == std::future_status::ready && done.get();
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
