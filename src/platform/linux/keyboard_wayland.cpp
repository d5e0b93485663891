/*
 * Types text on Wayland by giving a virtual keyboard a keymap made for that text and then pressing
 * its keys. The text is turned into characters, cut into spans that each fit one keymap, and for
 * each span the keymap goes out first, then cleared modifiers, then the key presses, because key
 * codes mean nothing before their keymap is set. Requests are only queued or written as they are
 * made, so a sync with the compositor is what turns them into a reported success. Creation ends
 * with such a sync too, and focus lookup starts with one.
 */
#include "platform/linux/keyboard_wayland.h"

#include "platform/linux/character_keymap.h"
#include "platform/linux/x11_keys.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <sys/mman.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace voxlet::platform {

namespace {

Sentence connection_lost() {
    return fail("The connection to the Wayland compositor was lost, so the text was not typed.");
}

// A sync can fail with the connection still up, when the wait runs out, or because the connection
// is gone; alive() picks the message that fits.
Sentence not_confirmed(const WaylandConnection& connection) {
    return connection.alive()
               ? fail("The Wayland compositor did not confirm the typed text in time.")
               : connection_lost();
}

// Counted in characters, each a press and a release, so up to 512 key requests go out between
// syncs. A span of 600 characters syncs after 256 and 512, and the last 88 are left to the flush
// and the final sync.
constexpr std::size_t keys_between_confirmations = 256;

// An anonymous file holding `text` and its terminating zero, as a keymap is handed over.
int keymap_file(const std::string& text) {
    // The caller owns the returned descriptor and must close it; -1 means failure, with nothing
    // left open.
    const int fd = memfd_create("voxlet-keymap", MFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const char* data = text.c_str();
    std::size_t left = text.size() + 1;
    // write may take fewer bytes than asked, so the loop moves on by what was written until the
    // terminating zero is out too.
    while (left > 0) {
        const auto written = write(fd, data, left);
        if (written <= 0) {
            close(fd);
            return -1;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return fd;
}

// The spans of the text that each fit one keymap.
std::vector<std::span<const char32_t>> batches(const std::vector<char32_t>& characters) {
    // The spans point into `characters`, which must outlive them. Repeats cost nothing: were the
    // limit 3, "abcad" would split into "abca" and "d", as only the d is a fourth distinct
    // character.
    std::vector<std::span<const char32_t>> out;
    std::unordered_set<char32_t> distinct;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (!distinct.contains(characters[i]) &&
            distinct.size() == wayland::max_keymap_characters) {
            out.emplace_back(characters.data() + begin, i - begin);
            begin = i;
            distinct.clear();
        }
        distinct.insert(characters[i]);
    }
    out.emplace_back(characters.data() + begin, characters.size() - begin);
    return out;
}

// The cast keeps the low 32 bits, so the value wraps about every 49.7 days; it serves as an event
// timestamp, not as a clock reading.
std::uint32_t milliseconds_now() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

} // namespace

Result<std::unique_ptr<WaylandKeyboard>>
WaylandKeyboard::create(WaylandConnection& connection, std::unique_ptr<WaylandToplevels> toplevels,
                        std::chrono::milliseconds confirm_wait) {
    std::unique_ptr<WaylandKeyboard> keyboard(
        new WaylandKeyboard(connection, std::move(toplevels), confirm_wait));
    {
        const auto dispatch = connection.hold_dispatch();
        const auto manager_global =
            connection.global(zwp_virtual_keyboard_manager_v1_interface.name);
        if (!manager_global || connection.seat() == nullptr) {
            return fail("This Wayland compositor offers no virtual keyboard to type with.");
        }
        auto* manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            connection.bind(*manager_global, &zwp_virtual_keyboard_manager_v1_interface, 1));
        keyboard->m_keyboard =
            zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, connection.seat());
        // The manager has no request to end it; the keyboard lives on without it.
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager));
    }
    // A compositor that refuses virtual keyboards ends the connection here.
    if (!connection.sync(confirm_wait)) {
        return fail("The Wayland compositor refused a virtual keyboard.");
    }
    return keyboard;
}

WaylandKeyboard::~WaylandKeyboard() {
    // Null when creation returned before the virtual keyboard was made; then there is nothing to
    // destroy.
    if (m_keyboard != nullptr) {
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
        (void)m_connection.flush();
    }
}

std::optional<WindowHandle> WaylandKeyboard::focused_window() {
    if (!m_toplevels) {
        return current_focus;
    }
    // What the compositor said before this moment, not what it said when last asked.
    if (!m_connection.sync(m_confirm_wait)) {
        return std::nullopt;
    }
    const auto dispatch = m_connection.hold_dispatch();
    return m_toplevels->activated();
}

TypingResult WaylandKeyboard::type_text(const std::string& text) {
    auto characters = x11::characters_to_type(text);
    if (!characters) {
        return characters.error();
    }
    if (characters->empty()) {
        return {};
    }
    // Held through the last sync, since all texts share one virtual keyboard: another text's
    // keymap arriving midway would change what the remaining key codes type.
    const std::lock_guard typing(m_typing);
    if (!m_connection.alive()) {
        return connection_lost();
    }
    for (const auto span : batches(*characters)) {
        auto keymap = wayland::character_keymap(span);
        if (!keymap) {
            return keymap.error();
        }
        const int fd = keymap_file(keymap->text);
        if (fd < 0) {
            return fail("The text could not be typed.");
        }
        // The request takes its own copy of the file.
        zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       static_cast<std::uint32_t>(keymap->text.size() + 1));
        close(fd);
        // No modifier pressed, latched or locked, and layout group 0, so each key gives its plain
        // character.
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, 0, 0, 0, 0);
        std::size_t pressed = 0;
        for (const char32_t character : span) {
            // at() throws for a missing character, so the keymap must hold a key for every
            // character of its span.
            const std::uint32_t key = keymap->keys.at(character);
            const std::uint32_t time = milliseconds_now();
            zwp_virtual_keyboard_v1_key(m_keyboard, time, key, WL_KEYBOARD_KEY_STATE_PRESSED);
            zwp_virtual_keyboard_v1_key(m_keyboard, time, key, WL_KEYBOARD_KEY_STATE_RELEASED);
            // A long text goes at the compositor's pace: requests that fill the socket faster
            // than it reads them would end the connection.
            if (++pressed % keys_between_confirmations == 0 && !m_connection.sync(m_confirm_wait)) {
                return not_confirmed(m_connection);
            }
        }
        if (!m_connection.flush()) {
            return connection_lost();
        }
    }
    if (!m_connection.sync(m_confirm_wait)) {
        return not_confirmed(m_connection);
    }
    return {};
}

} // namespace voxlet::platform
