#pragma once

// A keyboard of the test's own on the compositor (a virtual keyboard with the US layout), whose
// keys stay down until released, as a person holds a shortcut.

#include "platform/linux/wayland_connection.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

namespace voxlet::testing {

// evdev codes of the keys the tests hold.
inline constexpr std::uint32_t key_left_meta = 125;
inline constexpr std::uint32_t key_left_control = 29;
inline constexpr std::uint32_t key_d = 32;

class HeldKeys {
public:
    explicit HeldKeys(platform::WaylandConnection& connection) : m_connection(connection) {
        {
            const auto dispatch = connection.hold_dispatch();
            const auto global = connection.global(zwp_virtual_keyboard_manager_v1_interface.name);
            if (!global) {
                ADD_FAILURE() << "the compositor offers no virtual keyboard";
                return;
            }
            auto* manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                connection.bind(*global, &zwp_virtual_keyboard_manager_v1_interface, 1));
            m_keyboard =
                zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, connection.seat());
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager));
        }
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const xkb_rule_names us{nullptr, nullptr, "us", nullptr, nullptr};
        xkb_keymap* keymap = xkb_keymap_new_from_names(context, &us, XKB_KEYMAP_COMPILE_NO_FLAGS);
        m_modifier_of[key_left_meta] = 1U << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_LOGO);
        m_modifier_of[key_left_control] = 1U << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
        char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        const std::string keymap_text = text;
        std::free(text);
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
        const int fd = memfd_create("voxlet-test-keymap", MFD_CLOEXEC);
        const auto size = keymap_text.size() + 1;
        EXPECT_EQ(write(fd, keymap_text.c_str(), size), static_cast<ssize_t>(size));
        zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       static_cast<std::uint32_t>(size));
        close(fd);
        EXPECT_TRUE(connection.sync(std::chrono::seconds(5)));
    }
    ~HeldKeys() {
        if (m_keyboard != nullptr) {
            zwp_virtual_keyboard_v1_destroy(m_keyboard);
            (void)m_connection.flush();
        }
    }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

    // Presses or releases a key; answers once the compositor has handled it. A virtual keyboard
    // tells its modifiers itself (the compositor does not derive them from its keys), so a
    // modifier key brings its modifier along.
    void press(std::uint32_t key) { send(key, WL_KEYBOARD_KEY_STATE_PRESSED); }
    void release(std::uint32_t key) { send(key, WL_KEYBOARD_KEY_STATE_RELEASED); }

private:
    void send(std::uint32_t key, std::uint32_t state) {
        ASSERT_NE(m_keyboard, nullptr);
        zwp_virtual_keyboard_v1_key(m_keyboard, ++m_time, key, state);
        if (const auto modifier = m_modifier_of.find(key); modifier != m_modifier_of.end()) {
            if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
                m_held |= modifier->second;
            } else {
                m_held &= ~modifier->second;
            }
            zwp_virtual_keyboard_v1_modifiers(m_keyboard, m_held, 0, 0, 0);
        }
        ASSERT_TRUE(m_connection.sync(std::chrono::seconds(5)));
    }

    platform::WaylandConnection& m_connection;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    std::uint32_t m_time = 0;
    std::map<std::uint32_t, std::uint32_t> m_modifier_of;
    std::uint32_t m_held = 0;
};

} // namespace voxlet::testing
