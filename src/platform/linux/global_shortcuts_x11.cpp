#include "platform/linux/global_shortcuts_x11.h"

#include "platform/linux/x11_keys.h"
#include "platform/linux/xkb_handles.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
// Xlib's macro would rename the program's Status type below.
#undef Status

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <poll.h>
#include <string_view>
#include <sys/eventfd.h>
#include <unistd.h>

namespace voxlet::platform {

namespace {

const char* const unavailable_on_wayland =
    "Global shortcuts are not available on Wayland. In your desktop's keyboard settings, bind a "
    "shortcut to the command voxlet --toggle.";

const char* const taken = "Another program holds the shortcut's combination.";
const char* const no_key = "The keyboard layout in use has no key for the shortcut's combination.";
const char* const no_modifier =
    "The keyboard has no key for a modifier of the shortcut's combination.";

bool wayland_session() {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (session != nullptr && std::string_view(session) == "wayland") ||
           (wayland != nullptr && *wayland != '\0');
}

x11::ModifierMasks read_modifier_masks(Display* display) {
    x11::ModifierKeys keys;
    const ModifierMap map(XGetModifierMapping(display));
    if (!map) {
        return {};
    }
    for (int index = 0; index < 8; ++index) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            const KeyCode key = map->modifiermap[index * map->max_keypermod + k];
            if (key != 0) {
                keys[static_cast<std::size_t>(index)].push_back(
                    XkbKeycodeToKeysym(display, key, 0, 0));
            }
        }
    }
    return x11::modifier_masks(keys);
}

// The key that gives `symbol` in the active layout: first a key that gives it without a
// modifier, then one that needs a level modifier, then one of another layout of the keyboard.
// So "Z" is the key labelled Z on a German keyboard, and "M" is found on a French one.
KeyCode key_for(Display* display, KeySym symbol) {
    const KeyboardDescription keyboard = current_keyboard(display);
    XkbStateRec state{};
    if (!keyboard || XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
        return 0;
    }
    XkbDescPtr description = keyboard.get();
    enum class Search { PlainInActiveGroup, AnyLevelInActiveGroup, AnyGroup };
    for (const auto search :
         {Search::PlainInActiveGroup, Search::AnyLevelInActiveGroup, Search::AnyGroup}) {
        for (int code = description->min_key_code; code <= description->max_key_code; ++code) {
            const int groups = XkbKeyNumGroups(description, code);
            for (int group = 0; group < groups; ++group) {
                if (search != Search::AnyGroup && group != state.group % groups) {
                    continue;
                }
                const int levels = search == Search::PlainInActiveGroup
                                       ? 1
                                       : XkbKeyGroupWidth(description, code, group);
                for (int level = 0; level < levels; ++level) {
                    if (XkbKeySymEntry(description, code, level, group) == symbol) {
                        return static_cast<KeyCode>(code);
                    }
                }
            }
        }
    }
    return 0;
}

} // namespace

X11GlobalShortcuts::X11GlobalShortcuts() {
    // XWayland passes keys only while one of its own windows has the focus, so a grab there is
    // no global shortcut.
    m_wayland = wayland_session();
    if (m_wayland) {
        return;
    }
    m_display = open_x11_display();
    if (!m_display) {
        return;
    }
    // A held combination repeats as presses only, without the releases in between.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(m_display.get(), True, &supported);
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_reader = std::thread([this] { read_events(); });
}

X11GlobalShortcuts::~X11GlobalShortcuts() {
    if (m_reader.joinable()) {
        m_stopping.store(true);
        wake_reader();
        m_reader.join();
    }
    {
        const std::lock_guard lock(m_mutex);
        if (m_display) {
            ungrab_all();
        }
    }
    if (m_wake >= 0) {
        close(m_wake);
    }
}

std::optional<Sentence> X11GlobalShortcuts::unavailable() const {
    if (m_wayland || !m_display) {
        return Sentence(unavailable_on_wayland);
    }
    return std::nullopt;
}

void X11GlobalShortcuts::wake_reader() const {
    if (m_wake >= 0) {
        const std::uint64_t one = 1;
        (void)write(m_wake, &one, sizeof(one));
    }
}

void X11GlobalShortcuts::ungrab_all() {
    Display* display = m_display.get();
    const Window root = DefaultRootWindow(display);
    for (const auto& [key, modifiers] : m_grabs) {
        XUngrabKey(display, static_cast<int>(key), modifiers, root);
    }
    XSync(display, False);
    (void)take_x11_error(display);
    m_grabs.clear();
}

Status X11GlobalShortcuts::unregister_all() {
    {
        const std::lock_guard lock(m_mutex);
        if (m_display) {
            ungrab_all();
        }
        m_key = 0;
        m_down = false;
        m_lost = false;
        m_accelerator.reset();
    }
    const std::lock_guard call(m_call_mutex);
    m_handler = nullptr;
    m_grab_listener = nullptr;
    return {};
}

Status X11GlobalShortcuts::register_shortcut(const shortcuts::Accelerator& accelerator,
                                             std::function<void(ShortcutState)> handler) {
    if (auto reason = unavailable()) {
        return *reason;
    }
    const std::lock_guard lock(m_mutex);
    m_accelerator = accelerator;
    if (auto grabbed = grab_locked(); !grabbed) {
        m_accelerator.reset();
        return grabbed;
    }
    m_down = false;
    m_lost = false;
    {
        const std::lock_guard call(m_call_mutex);
        m_handler = std::move(handler);
    }
    wake_reader(); // XSync may have queued events the reader has not seen
    return {};
}

Status X11GlobalShortcuts::grab_locked() {
    Display* display = m_display.get();
    const auto symbol = x11::key_symbol(m_accelerator->key);
    const KeyCode key = symbol ? key_for(display, *symbol) : 0;
    const auto masks = read_modifier_masks(display);
    const auto modifiers = key == 0 ? std::nullopt : x11::combination_mask(*m_accelerator, masks);
    std::vector<std::pair<unsigned, unsigned>> grabs;
    if (modifiers) {
        for (const unsigned locks : x11::lock_variants(masks)) {
            grabs.emplace_back(key, *modifiers | locks);
        }
    }
    // The server sends a mapping change on far more than a new layout (a keyboard with another
    // map becoming the active one, such as the typing of a transcript through XTest). Grabs that
    // already are the ones wanted stay: letting them go and taking them again would open a moment
    // in which the combination's press goes to the focused window, and the shortcut would answer
    // only the key's first auto-repeat, two thirds of a second later.
    if (!grabs.empty() && grabs == m_grabs) {
        m_key = key;
        m_modifiers = *modifiers;
        m_ignored = LockMask | masks.num_lock | masks.scroll_lock;
        return {};
    }
    if (!m_grabs.empty()) {
        ungrab_all();
    }
    m_key = 0;
    if (key == 0) {
        return fail(no_key);
    }
    if (!modifiers) {
        return fail(no_modifier);
    }
    // A grab another client holds fails asynchronously with BadAccess; XSync brings it here.
    const Window root = DefaultRootWindow(display);
    (void)take_x11_error(display);
    for (const auto& [code, mask] : grabs) {
        XGrabKey(display, static_cast<int>(code), mask, root, True, GrabModeAsync, GrabModeAsync);
    }
    XSync(display, False);
    if (take_x11_error(display) != 0) {
        for (const auto& [code, mask] : grabs) {
            XUngrabKey(display, static_cast<int>(code), mask, root);
        }
        XSync(display, False);
        (void)take_x11_error(display);
        return fail(taken);
    }
    m_grabs = std::move(grabs);
    m_key = key;
    m_modifiers = *modifiers;
    m_ignored = LockMask | masks.num_lock | masks.scroll_lock;
    return {};
}

void X11GlobalShortcuts::pause_grabs() {
    const std::lock_guard lock(m_mutex);
    if (!m_display || m_paused) {
        return;
    }
    m_paused = true;
    if (!m_grabs.empty()) {
        ungrab_all();
    }
}

void X11GlobalShortcuts::resume_grabs() {
    const std::lock_guard lock(m_mutex);
    if (!m_display || !m_paused) {
        return;
    }
    m_paused = false;
    if (m_accelerator) {
        // Only another program taking the combination in the meantime makes this fail.
        regrab_locked();
    }
}

void X11GlobalShortcuts::set_grab_listener(std::function<void(Status)> listener) {
    const std::lock_guard call(m_call_mutex);
    m_grab_listener = std::move(listener);
}

void X11GlobalShortcuts::regrab_locked() {
    const Status grab = grab_locked();
    if (grab.has_value() != m_lost) {
        return; // no change: still grabbed, or still lost
    }
    m_lost = !grab.has_value();
    // Told with the connection's lock still held, so two changes reach the listener in order.
    const std::lock_guard call(m_call_mutex);
    if (m_grab_listener) {
        m_grab_listener(grab);
    }
}

void X11GlobalShortcuts::read_events() {
    Display* display = m_display.get();
    pollfd sources[2] = {{ConnectionNumber(display), POLLIN, 0}, {m_wake, POLLIN, 0}};
    while (!m_stopping.load()) {
        std::vector<ShortcutState> reports;
        {
            const std::lock_guard lock(m_mutex);
            while (XPending(display) > 0) {
                XEvent event{};
                XNextEvent(display, &event);
                if (event.type == MappingNotify) {
                    // Another layout puts the combination's letter on another key.
                    XRefreshKeyboardMapping(&event.xmapping);
                    if (event.xmapping.request != MappingPointer && m_accelerator && !m_paused) {
                        regrab_locked();
                    }
                    continue;
                }
                if (event.type != KeyPress && event.type != KeyRelease) {
                    continue;
                }
                const XKeyEvent& key = event.xkey;
                if (m_key == 0 || key.keycode != m_key) {
                    continue;
                }
                if (event.type == KeyPress) {
                    if (!m_down && (key.state & ~m_ignored) == m_modifiers) {
                        m_down = true;
                        reports.push_back(ShortcutState::Pressed);
                    }
                    continue;
                }
                // Without detectable auto-repeat a held key sends a release and a press with the
                // same time stamp; those are no release.
                if (XPending(display) > 0) {
                    XEvent next{};
                    XPeekEvent(display, &next);
                    if (next.type == KeyPress && next.xkey.keycode == key.keycode &&
                        next.xkey.time == key.time) {
                        XNextEvent(display, &next);
                        continue;
                    }
                }
                // The release counts whatever modifiers are still held: they may go first.
                if (m_down) {
                    m_down = false;
                    reports.push_back(ShortcutState::Released);
                }
            }
        }
        if (!reports.empty()) {
            const std::lock_guard call(m_call_mutex);
            for (const auto report : reports) {
                if (m_handler) {
                    m_handler(report);
                }
            }
        }
        sources[0].revents = 0;
        sources[1].revents = 0;
        if (poll(sources, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        if ((sources[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            (void)read(m_wake, &count, sizeof(count));
        }
        if ((sources[0].revents & (POLLHUP | POLLERR)) != 0) {
            return; // the X server went away
        }
    }
}

} // namespace voxlet::platform
