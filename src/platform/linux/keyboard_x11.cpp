#include "platform/linux/keyboard_x11.h"

#include "platform/linux/x11_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gdk/gdk.h>
// Xlib's macro would rename the program's Status type below.
#undef Status

#include <algorithm>
#include <map>
#include <thread>
#include <unordered_map>
#include <vector>

namespace voxlet::platform {

namespace {

struct FreeKeyboardDescription {
    void operator()(XkbDescPtr description) const { XkbFreeKeyboard(description, 0, True); }
};
using KeyboardDescription = std::unique_ptr<XkbDescRec, FreeKeyboardDescription>;

struct FreeModifierMap {
    void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
};
using ModifierMap = std::unique_ptr<XModifierKeymap, FreeModifierMap>;

struct XFreeDeleter {
    void operator()(void* data) const {
        if (data != nullptr) {
            XFree(data);
        }
    }
};

Sentence typing_failed() {
    return fail("The text could not be typed.");
}

// One key press with the modifiers it needs (a subset of Shift and the third level).
struct Stroke {
    KeyCode key = 0;
    unsigned modifiers = 0;
};

// The keyboard as it is now: which key and modifiers type each character, the keys that press
// the modifiers, and the keys that have no symbols and may be lent to other characters.
struct Keymap {
    std::unordered_map<char32_t, Stroke> strokes;
    KeyCode shift_key = 0;
    KeyCode level3_key = 0;
    unsigned level3 = 0;
    std::vector<KeyCode> spare_keys;
};

std::optional<Keymap> read_keymap(Display* display) {
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
        return std::nullopt;
    }
    KeyboardDescription keyboard(XkbGetMap(display, XkbAllClientInfoMask, XkbUseCoreKbd));
    ModifierMap modifiers(XGetModifierMapping(display));
    if (!keyboard || !modifiers) {
        return std::nullopt;
    }
    Keymap keymap;
    x11::ModifierKeys modifier_keys;
    std::array<KeyCode, 8> first_key{};
    for (int index = 0; index < 8; ++index) {
        for (int k = 0; k < modifiers->max_keypermod; ++k) {
            const KeyCode key = modifiers->modifiermap[index * modifiers->max_keypermod + k];
            if (key == 0) {
                continue;
            }
            if (first_key[static_cast<std::size_t>(index)] == 0) {
                first_key[static_cast<std::size_t>(index)] = key;
            }
            modifier_keys[static_cast<std::size_t>(index)].push_back(
                XkbKeycodeToKeysym(display, key, 0, 0));
        }
    }
    const auto masks = x11::modifier_masks(modifier_keys);
    keymap.shift_key = first_key[ShiftMapIndex];
    keymap.level3 = masks.level3;
    for (int index = 0; index < 8 && masks.level3 != 0; ++index) {
        if ((1U << index) == masks.level3) {
            keymap.level3_key = first_key[static_cast<std::size_t>(index)];
        }
    }
    std::vector<unsigned> choices{0};
    if (keymap.shift_key != 0) {
        choices.push_back(ShiftMask);
    }
    if (keymap.level3_key != 0) {
        choices.push_back(keymap.level3);
        if (keymap.shift_key != 0) {
            choices.push_back(ShiftMask | keymap.level3);
        }
    }
    // What each key gives in the current group with the locks that are on (Caps Lock turns the
    // level of letters), preferring the fewest modifiers and the lowest key.
    const unsigned locked = state.locked_mods;
    for (const unsigned choice : choices) {
        for (int code = keyboard->min_key_code; code <= keyboard->max_key_code; ++code) {
            const auto key = static_cast<KeyCode>(code);
            if (XkbKeyNumGroups(keyboard.get(), key) == 0) {
                if (choice == 0) {
                    keymap.spare_keys.push_back(key);
                }
                continue;
            }
            unsigned consumed = 0;
            KeySym symbol = NoSymbol;
            if (XkbTranslateKeyCode(keyboard.get(), key,
                                    XkbBuildCoreState(choice | locked, state.group), &consumed,
                                    &symbol) == 0 ||
                symbol == NoSymbol) {
                continue;
            }
            char32_t character = 0;
            if (symbol == XK_Return) {
                character = U'\n';
            } else if (symbol == XK_Tab) {
                character = U'\t';
            } else {
                character = gdk_keyval_to_unicode(static_cast<guint>(symbol));
                if (character < 0x20 || character == 0x7F) {
                    continue; // control keys and keys without a character
                }
            }
            keymap.strokes.try_emplace(character, Stroke{key, choice});
        }
    }
    return keymap;
}

} // namespace

X11Keyboard::X11Keyboard(std::chrono::milliseconds settle)
    : m_display(open_x11_display()), m_settle(settle) {
    if (!m_display) {
        return;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    int opcode = 0;
    const bool xtest = XTestQueryExtension(m_display.get(), &event, &error, &major, &minor) != 0;
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    const bool xkb =
        XkbQueryExtension(m_display.get(), &opcode, &event, &error, &major, &minor) != 0;
    m_xtest = xtest && xkb;
}

X11Keyboard::~X11Keyboard() = default;

std::optional<WindowHandle> X11Keyboard::focused_window() {
    const std::lock_guard lock(m_mutex);
    if (!m_display) {
        return std::nullopt;
    }
    Display* display = m_display.get();
    const Window root = DefaultRootWindow(display);
    // The window manager's word for the active window, where there is one.
    if (const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", True); active != 0) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* raw = nullptr;
        const int read = XGetWindowProperty(display, root, active, 0, 1, False, XA_WINDOW, &type,
                                            &format, &count, &after, &raw);
        const std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
        if (read == Success && data && type == XA_WINDOW && format == 32 && count == 1) {
            const Window window = *reinterpret_cast<const Window*>(data.get());
            if (window != 0) {
                return window;
            }
        }
    }
    // Otherwise the input focus, climbed up to its top-level window (a child of the root).
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == 0 || focus == PointerRoot || focus == root) {
        return std::nullopt;
    }
    Window current = focus;
    for (int depth = 0; depth < 64; ++depth) {
        Window tree_root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, current, &tree_root, &parent, &children, &count) == 0) {
            (void)take_x11_error(display);
            return std::nullopt; // the window went away meanwhile
        }
        const std::unique_ptr<Window, XFreeDeleter> owned(children);
        if (parent == tree_root || parent == 0) {
            return current;
        }
        current = parent;
    }
    return std::nullopt;
}

Status X11Keyboard::type_text(const std::string& text) {
    auto characters = x11::characters_to_type(text);
    if (!characters) {
        return characters.error();
    }
    const std::lock_guard lock(m_mutex);
    if (!m_display || !m_xtest) {
        return fail("Typing needs an X server with the XTest extension.");
    }
    Display* display = m_display.get();
    (void)take_x11_error(display);
    auto keymap = read_keymap(display);
    if (!keymap) {
        return typing_failed();
    }
    const bool needs_spare =
        std::ranges::any_of(*characters, [&](char32_t c) { return !keymap->strokes.contains(c); });
    if (needs_spare && keymap->spare_keys.empty()) {
        return fail("The keyboard has no free key to type this text with.");
    }

    std::vector<Stroke> batch;
    std::map<x11::KeySymbol, KeyCode> lent; // spare keys mapped for this batch
    const auto press = [&](KeyCode key, bool down) {
        XTestFakeKeyEvent(display, key, down ? True : False, CurrentTime);
    };
    // Sends the batch; keys lent to characters keep them until the target has had time to read
    // the events (it looks the key up when it handles the event, not when it was sent), then get
    // their empty mapping back.
    const auto send_batch = [&]() -> bool {
        for (const auto& [symbol, key] : lent) {
            KeySym symbols[2] = {symbol, symbol};
            XChangeKeyboardMapping(display, key, 2, symbols, 1);
        }
        XSync(display, False);
        for (const auto& stroke : batch) {
            const bool shift = (stroke.modifiers & ShiftMask) != 0;
            const bool level3 = keymap->level3 != 0 && (stroke.modifiers & keymap->level3) != 0;
            if (shift) {
                press(keymap->shift_key, true);
            }
            if (level3) {
                press(keymap->level3_key, true);
            }
            press(stroke.key, true);
            press(stroke.key, false);
            if (level3) {
                press(keymap->level3_key, false);
            }
            if (shift) {
                press(keymap->shift_key, false);
            }
        }
        XSync(display, False);
        if (!lent.empty()) {
            std::this_thread::sleep_for(m_settle);
            for (const auto& [symbol, key] : lent) {
                KeySym none[2] = {NoSymbol, NoSymbol};
                XChangeKeyboardMapping(display, key, 2, none, 1);
            }
            XSync(display, False);
        }
        batch.clear();
        lent.clear();
        return take_x11_error(display) == 0;
    };

    for (const char32_t character : *characters) {
        if (const auto known = keymap->strokes.find(character); known != keymap->strokes.end()) {
            batch.push_back(known->second);
            continue;
        }
        const auto symbol = x11::character_symbol(character);
        auto key = lent.find(symbol);
        if (key == lent.end()) {
            if (lent.size() == keymap->spare_keys.size() && !send_batch()) {
                return typing_failed();
            }
            key = lent.emplace(symbol, keymap->spare_keys[lent.size()]).first;
        }
        batch.push_back(Stroke{key->second, 0});
    }
    if (!send_batch()) {
        return typing_failed();
    }
    return {};
}

} // namespace voxlet::platform
