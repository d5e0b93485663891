#include "platform/linux/keyboard_x11.h"

#include "base/c_handle.h"
#include "platform/linux/global_shortcuts_x11.h"
#include "platform/linux/x11_keys.h"
#include "platform/linux/xkb_handles.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gdk/gdk.h>
// Xlib's macro would rename the program's Status type below.
#undef Status

#include <algorithm>
#include <array>
#include <map>
#include <poll.h>
#include <set>
#include <span>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace voxlet::platform {

namespace {

// How many runs of neighbouring spare keys are lent at a time.
constexpr std::size_t lent_runs = 4;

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
    const KeyboardDescription keyboard = current_keyboard(display);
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
    // Neighbouring keys are remapped in one request, and each request makes every program on the
    // desktop read the keymap again, so only the few longest runs of spare keys are lent: more
    // turns of lending cost less than a program reading its keymap dozens of times a turn.
    std::vector<std::vector<KeyCode>> runs;
    for (const KeyCode key : keymap.spare_keys) {
        if (runs.empty() || runs.back().back() + 1 != key) {
            runs.emplace_back();
        }
        runs.back().push_back(key);
    }
    std::ranges::stable_sort(runs, std::ranges::greater{}, &std::vector<KeyCode>::size);
    runs.resize(std::min<std::size_t>(runs.size(), lent_runs));
    keymap.spare_keys.clear();
    for (const auto& run : runs) {
        keymap.spare_keys.insert(keymap.spare_keys.end(), run.begin(), run.end());
    }
    return keymap;
}

// Waits until the user has let go of every key. Keys still down would change what the typed keys
// mean (Control with a letter is a command, and Control+A followed by text replaces a whole
// document), and the shortcut's own key, while down, keeps the keyboard grabbed by the program.
// The server's key state is asked again every few milliseconds, each time a round trip.
bool wait_for_released_keys(Display* display, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::array<char, 32> down{};
        XQueryKeymap(display, down.data());
        if (std::ranges::all_of(down, [](char bits) { return bits == 0; })) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Gives each key its symbol (NoSymbol gives it back), with one request per run of neighbouring
// keys: every request makes each program on the desktop read the keymap again.
void map_keys(Display* display, const std::map<KeyCode, KeySym>& symbols) {
    auto run = symbols.begin();
    while (run != symbols.end()) {
        std::vector<KeySym> levels;
        auto next = run;
        KeyCode expected = run->first;
        while (next != symbols.end() && next->first == expected) {
            levels.push_back(next->second); // the same symbol with and without Shift
            levels.push_back(next->second);
            ++next;
            ++expected;
        }
        XChangeKeyboardMapping(display, run->first, 2, levels.data(),
                               static_cast<int>(levels.size() / 2));
        run = next;
    }
}

// Whether `window` answers the window manager's ping (_NET_WM_PING), which most toolkits do.
bool answers_pings(Display* display, Window window) {
    Atom* raw = nullptr;
    int count = 0;
    if (XGetWMProtocols(display, window, &raw, &count) == 0) {
        (void)take_x11_error(display);
        return false;
    }
    const base::CHandle<Atom, &XFree> protocols(raw);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    return std::ranges::find(protocols.get(), protocols.get() + count, ping) !=
           protocols.get() + count;
}

// Pings `window` and waits for its answer. A program handles its events in order, so once it
// answers it has read the keys sent before, and looked up their characters with the keymap they
// were sent under.
bool confirm_read(Display* display, Window window, long token, std::chrono::milliseconds limit) {
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // The answer goes to the root window, to the clients watching its children.
    XSelectInput(display, root, SubstructureNotifyMask);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = protocols;
    request.xclient.format = 32;
    request.xclient.data.l[0] = static_cast<long>(ping);
    request.xclient.data.l[1] = token;
    request.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &request);
    XFlush(display);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool answered = false;
    while (!answered) {
        while (!answered && XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            const auto& message = event.xclient;
            answered = event.type == ClientMessage && message.message_type == protocols &&
                       message.format == 32 && message.data.l[0] == static_cast<long>(ping) &&
                       message.data.l[1] == token && message.data.l[2] == static_cast<long>(window);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (answered || left.count() <= 0) {
            break;
        }
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        (void)poll(&readable, 1, static_cast<int>(left.count()) + 1);
    }
    XSelectInput(display, root, NoEventMask);
    XSync(display, False);
    return answered;
}

// Events nobody on this connection waits for (keymap changes reach every client) would pile up.
void discard_events(Display* display) {
    while (XPending(display) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
    }
}

// Empties the connection's event queue when the typing ends, however it ends.
class EventsDiscarded {
public:
    explicit EventsDiscarded(Display* display) : m_display(display) {}
    ~EventsDiscarded() { discard_events(m_display); }
    EventsDiscarded(const EventsDiscarded&) = delete;
    EventsDiscarded& operator=(const EventsDiscarded&) = delete;

private:
    Display* m_display;
};

// The spans of the text typed between two lendings of the spare keys: each needs at most as many
// characters the layout lacks as there are spare keys.
std::vector<std::span<const char32_t>> batches(const std::vector<char32_t>& characters,
                                               const Keymap& keymap) {
    std::vector<std::span<const char32_t>> out;
    std::unordered_set<char32_t> lacking;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        if (keymap.strokes.contains(c) || lacking.contains(c)) {
            continue;
        }
        if (lacking.size() == keymap.spare_keys.size()) {
            out.emplace_back(characters.data() + begin, i - begin);
            begin = i;
            lacking.clear();
        }
        lacking.insert(c);
    }
    out.emplace_back(characters.data() + begin, characters.size() - begin);
    return out;
}

// The program's own combination stands aside while it types.
class ShortcutsAside {
public:
    explicit ShortcutsAside(X11GlobalShortcuts* shortcuts) : m_shortcuts(shortcuts) {
        if (m_shortcuts != nullptr) {
            m_shortcuts->pause_grabs();
        }
    }
    ~ShortcutsAside() {
        if (m_shortcuts != nullptr) {
            m_shortcuts->resume_grabs();
        }
    }
    ShortcutsAside(const ShortcutsAside&) = delete;
    ShortcutsAside& operator=(const ShortcutsAside&) = delete;

private:
    X11GlobalShortcuts* m_shortcuts;
};

} // namespace

X11Keyboard::X11Keyboard(X11GlobalShortcuts* own_shortcuts, X11TypingTiming timing)
    : m_display(open_x11_display()), m_own_shortcuts(own_shortcuts), m_timing(timing) {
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

X11Keyboard::~X11Keyboard() {
    const std::lock_guard lock(m_mutex);
    if (m_display) {
        give_back_lent_keys();
    }
}

void X11Keyboard::give_back_lent_keys() {
    if (m_still_lent.empty()) {
        return;
    }
    std::map<KeyCode, KeySym> none;
    for (const auto key : m_still_lent) {
        none.emplace(key, NoSymbol);
    }
    map_keys(m_display.get(), none);
    XSync(m_display.get(), False);
    (void)take_x11_error(m_display.get());
    m_still_lent.clear();
}

std::optional<WindowHandle> X11Keyboard::focused_window() {
    const std::lock_guard lock(m_mutex);
    return focused_window_locked();
}

std::optional<WindowHandle> X11Keyboard::focused_window_locked() {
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
        const base::CHandle<unsigned char, &XFree> data(raw);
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
        const base::CHandle<Window, &XFree> owned(children);
        if (parent == tree_root || parent == 0) {
            return current;
        }
        current = parent;
    }
    return std::nullopt;
}

TypingResult X11Keyboard::type_text(const std::string& text) {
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
    const EventsDiscarded discarded(display);
    if (!wait_for_released_keys(display, m_timing.release_wait)) {
        return fail("The text was not typed because keys were still held down.");
    }
    give_back_lent_keys(); // left from a target that did not confirm; it has had its time
    auto keymap = read_keymap(display);
    if (!keymap) {
        return typing_failed();
    }
    const bool needs_spare =
        std::ranges::any_of(*characters, [&](char32_t c) { return !keymap->strokes.contains(c); });
    if (needs_spare && keymap->spare_keys.empty()) {
        return fail("The keyboard has no free key to type this text with.");
    }
    const auto target = focused_window_locked();
    const bool confirms = needs_spare && target && answers_pings(display, *target);
    const auto spans = batches(*characters, *keymap);
    if (spans.size() > 1 && !confirms) {
        // Lending a key again before the window read it would change what it reads.
        return fail("This window cannot confirm what it received, and the text has more unusual "
                    "characters than can be typed at once.");
    }

    const ShortcutsAside aside(m_own_shortcuts);
    const auto press = [&](KeyCode key, bool down) {
        XTestFakeKeyEvent(display, key, down ? True : False, CurrentTime);
    };
    std::set<KeyCode> used;
    long token = 0;
    for (const auto span : spans) {
        std::map<x11::KeySymbol, KeyCode> lent;
        std::map<KeyCode, KeySym> mapping;
        for (const char32_t character : span) {
            if (keymap->strokes.contains(character)) {
                continue;
            }
            const auto symbol = x11::character_symbol(character);
            if (!lent.contains(symbol)) {
                const KeyCode key = keymap->spare_keys[lent.size()];
                lent.emplace(symbol, key);
                mapping.emplace(key, symbol);
                used.insert(key);
            }
        }
        map_keys(display, mapping);
        XSync(display, False);
        for (const char32_t character : span) {
            const auto known = keymap->strokes.find(character);
            const Stroke stroke = known != keymap->strokes.end()
                                      ? known->second
                                      : Stroke{lent.at(x11::character_symbol(character)), 0};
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
        if (take_x11_error(display) != 0) {
            m_still_lent.insert(used.begin(), used.end());
            return typing_failed();
        }
        if (lent.empty()) {
            continue;
        }
        if (!confirms || !confirm_read(display, *target, ++token, m_timing.confirm_wait)) {
            // The keys keep their characters, so what was sent still reads right when the window
            // gets to it; they are given back before the next typing.
            m_still_lent.insert(used.begin(), used.end());
            if (span.data() + span.size() != characters->data() + characters->size()) {
                return fail("The window did not confirm in time that it received the text.");
            }
            return {};
        }
    }
    m_still_lent.insert(used.begin(), used.end());
    give_back_lent_keys();
    return {};
}

} // namespace voxlet::platform
