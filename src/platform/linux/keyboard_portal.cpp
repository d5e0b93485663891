#include "platform/linux/keyboard_portal.h"

#include "platform/linux/desktop_layout.h"
#include "platform/linux/layout_keys.h"
#include "platform/linux/x11_keys.h"

#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace voxlet::platform {

namespace {

constexpr const char* remote_desktop_interface = "org.freedesktop.portal.RemoteDesktop";
constexpr std::uint32_t keyboard_device = 1;
// Keep the consent until the user revokes it; the portal offers this from its version 2.
constexpr std::uint32_t persist_until_revoked = 2;
constexpr std::uint32_t key_pressed = 1;
constexpr std::uint32_t key_released = 0;

const char* const no_portal = "This desktop offers no remote-desktop portal to type with.";
const char* const session_refused = "The desktop did not open a typing session for Voxlet.";
const char* const consent_refused =
    "Typing was not allowed in the desktop's dialog, so the text was not typed.";
const char* const start_failed = "The desktop could not start typing for Voxlet.";
const char* const no_keyboard = "The desktop did not give Voxlet its keyboard to type with.";
const char* const consent_timeout =
    "The desktop's dialog was not answered in time, so the text was not typed.";
const char* const keys_failed = "The desktop did not take every typed key.";
const char* const session_closed = "The desktop ended Voxlet's typing session.";
const char* const not_in_layout =
    "The keyboard layout in use cannot type every character of the text, so none of it was typed.";
constexpr std::uint32_t left_shift = 42;   // evdev's KEY_LEFTSHIFT
constexpr std::uint32_t left_control = 29; // evdev's KEY_LEFTCTRL
constexpr std::uint32_t us_v_key = 47;     // evdev's KEY_V
const char* const paste_not_taken =
    "The focused program did not take the pasted text, so it was not typed.";

GVariantBuilder options_with(const std::string& token) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    return options;
}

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

} // namespace

Result<std::unique_ptr<PortalKeyboard>>
PortalKeyboard::create(PortalConnection& portal, std::filesystem::path token_file,
                       PortalTypingTiming timing, std::unique_ptr<PasteClipboard> paste) {
    const auto version = portal.interface_version(remote_desktop_interface);
    if (!version) {
        return fail(no_portal);
    }
    std::unique_ptr<PortalKeyboard> keyboard(
        new PortalKeyboard(portal, std::move(token_file), *version, timing, std::move(paste)));
    {
        const std::lock_guard lock(keyboard->m_mutex);
        keyboard->m_state = SessionState::Starting;
    }
    portal.post([raw = keyboard.get()] { raw->start_session(); });
    return keyboard;
}

PortalKeyboard::PortalKeyboard(PortalConnection& portal, std::filesystem::path token_file,
                               std::uint32_t version, PortalTypingTiming timing,
                               std::unique_ptr<PasteClipboard> paste)
    : m_portal(portal), m_token_file(std::move(token_file)), m_version(version), m_timing(timing),
      m_paste(std::move(paste)) {}

PortalKeyboard::~PortalKeyboard() {
    // Answers still on their way find the session gone and this object never touched again.
    m_portal.run_and_wait([this] {
        if (m_closed_subscription != 0) {
            g_dbus_connection_signal_unsubscribe(m_portal.bus(), m_closed_subscription);
            m_closed_subscription = 0;
        }
        const std::lock_guard lock(m_mutex);
        m_portal.close_session(m_session);
        m_session.clear();
        m_state = SessionState::Failed;
        m_failure = session_closed;
        *m_alive = false;
    });
}

Result<std::string> PortalKeyboard::ready_session() {
    std::unique_lock lock(m_mutex);
    if (m_state == SessionState::None || m_state == SessionState::Failed) {
        // Refused or ended before: the desktop is asked once more, since the user may have
        // changed their mind since.
        m_state = SessionState::Starting;
        m_portal.post([this] { start_session(); });
    }
    if (!m_changed.wait_for(lock, m_timing.consent_wait,
                            [this] { return m_state != SessionState::Starting; })) {
        return fail(consent_timeout);
    }
    if (m_state != SessionState::Ready) {
        return fail(m_failure);
    }
    return Result<std::string>(boost::system::in_place_value, m_session);
}

namespace {

// One text's keys on their way, each call to the portal made once the one before it answered:
// the portal hands every call to the compositor as it comes, so calls made together reach the
// window in any order, a release before its press, and a key stays held.
struct KeySequence {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> events; // evdev code, pressed or released
    std::string session;

    std::mutex mutex; // everything below
    std::condition_variable changed;
    std::size_t taken = 0;
    bool finished = false;
    bool failed = false;
    bool abandoned = false; // the typing thread stopped waiting
};

void notify_key(PortalConnection& portal, const std::string& session, std::uint32_t code,
                std::uint32_t state, std::function<void(Result<GVariantPtr>)> done) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    portal.call(remote_desktop_interface, "NotifyKeyboardKeycode",
                g_variant_new("(o@a{sv}iu)", session.c_str(), g_variant_builder_end(&options),
                              static_cast<gint32>(code), state),
                std::move(done));
}

// On the portal connection's thread: sends the next key, or ends the sequence. A sequence that
// stops early releases the keys it left pressed.
void send_next(PortalConnection& portal, const std::shared_ptr<KeySequence>& keys,
               std::vector<std::uint32_t> held) {
    std::size_t next = 0;
    bool stop = false;
    {
        const std::lock_guard lock(keys->mutex);
        next = keys->taken;
        stop = keys->failed || keys->abandoned || next == keys->events.size();
        if (stop) {
            keys->finished = true;
        }
    }
    if (stop) {
        keys->changed.notify_all();
        for (auto code = held.rbegin(); code != held.rend(); ++code) {
            notify_key(portal, keys->session, *code, key_released, [](const auto&) {});
        }
        return;
    }
    const auto [code, state] = keys->events[next];
    notify_key(portal, keys->session, code, state,
               [&portal, keys, held = std::move(held), code,
                state](const Result<GVariantPtr>& reply) mutable {
                   {
                       const std::lock_guard lock(keys->mutex);
                       if (!reply) {
                           keys->failed = true;
                       } else {
                           ++keys->taken;
                           if (state == key_pressed) {
                               held.push_back(code);
                           } else {
                               std::erase(held, code);
                           }
                       }
                   }
                   keys->changed.notify_all();
                   send_next(portal, keys, std::move(held));
               });
}

// How much of the text may be in the window: once the portal took a key, part of it may be.
TypedPart typed_part(const KeySequence& keys) {
    return keys.taken == 0 ? TypedPart::Nothing : TypedPart::Some;
}

// A stroke's keys: its modifiers pressed in order, the key pressed and released, the modifiers
// released in the reverse order.
void add_stroke(std::vector<std::pair<std::uint32_t, std::uint32_t>>& events,
                const KeyStroke& stroke) {
    for (const std::uint32_t modifier : stroke.modifiers) {
        events.emplace_back(modifier, key_pressed);
    }
    events.emplace_back(stroke.key, key_pressed);
    events.emplace_back(stroke.key, key_released);
    for (auto modifier = stroke.modifiers.rbegin(); modifier != stroke.modifiers.rend();
         ++modifier) {
        events.emplace_back(*modifier, key_released);
    }
}

// The characters to type as UTF-8, line breaks as line feeds.
std::string utf8_of(const std::vector<char32_t>& characters) {
    std::string out;
    for (const char32_t c : characters) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

TypingResult PortalKeyboard::type_text(const std::string& text) {
    auto characters = x11::characters_to_type(text);
    if (!characters) {
        return characters.error();
    }
    const std::lock_guard typing(m_typing);
    auto session = ready_session();
    if (!session) {
        return session.error();
    }
    // The desktop reads the key codes sent in the layout it has active, and a character that
    // layout has on no key cannot be typed; so the whole text is looked up in that layout before
    // any of it is typed, and a text it cannot type whole is pasted whole or not typed at all.
    const auto layout = LayoutKeys::create(desktop_layout(m_portal.bus()));
    if (!layout) {
        return layout.error();
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> events;
    for (const char32_t character : *characters) {
        const auto stroke = layout->keys_of(character);
        if (!stroke) {
            return paste(*session, utf8_of(*characters), *layout);
        }
        add_stroke(events, *stroke);
    }
    return send_keys(*session, std::move(events));
}

TypingResult PortalKeyboard::paste(const std::string& session, const std::string& text,
                                   const LayoutKeys& layout) {
    if (!m_paste) {
        return fail(not_in_layout);
    }
    // Programs match Control+V by the V of the layout in use, or, where that layout has no V
    // (Cyrillic, Greek), by the key that holds it in the US layout.
    const KeyStroke v = layout.keys_of(U'v').value_or(KeyStroke{.key = us_v_key, .modifiers = {}});
    if (auto lent = m_paste->lend(text); !lent) {
        return TypingFailure(lent.error());
    }
    // Control+V is the paste of nearly every program.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> events{{left_control, key_pressed}};
    add_stroke(events, v);
    events.emplace_back(left_control, key_released);
    const auto sent = send_keys(session, std::move(events));
    const bool taken =
        m_paste->give_back_once_taken(sent ? m_timing.paste_wait : std::chrono::milliseconds(0));
    if (!sent) {
        return sent;
    }
    if (!taken) {
        return fail(paste_not_taken);
    }
    return {};
}

TypingResult
PortalKeyboard::send_keys(const std::string& session,
                          std::vector<std::pair<std::uint32_t, std::uint32_t>> events) {
    auto keys = std::make_shared<KeySequence>();
    keys->events = std::move(events);
    if (m_primed_session != session) {
        // A new virtual keyboard may drop its first key (GNOME does), so a Shift, which types
        // nothing, goes first.
        m_primed_session = session;
        keys->events.insert(keys->events.begin(),
                            {{left_shift, key_pressed}, {left_shift, key_released}});
    }
    if (keys->events.empty()) {
        return {};
    }
    keys->session = session;
    m_portal.post([&portal = m_portal, keys] { send_next(portal, keys, {}); });
    // The limit is on each key, not the text: a long text takes as long as its keys need.
    std::unique_lock lock(keys->mutex);
    while (!keys->finished) {
        const std::size_t taken = keys->taken;
        if (!keys->changed.wait_for(lock, m_timing.keys_wait,
                                    [&] { return keys->finished || keys->taken != taken; })) {
            keys->abandoned = true;
            return TypingFailure(Sentence(keys_failed), typed_part(*keys));
        }
    }
    if (keys->failed) {
        return TypingFailure(Sentence(keys_failed), typed_part(*keys));
    }
    return {};
}

void PortalKeyboard::start_session() {
    m_portal.request(
        remote_desktop_interface, "CreateSession",
        [](const std::string& token) {
            GVariantBuilder options = options_with(token);
            g_variant_builder_add(&options, "{sv}", "session_handle_token",
                                  g_variant_new_string(token.c_str()));
            return g_variant_new("(@a{sv})", g_variant_builder_end(&options));
        },
        [this, alive = m_alive](PortalResponse response) {
            if (!*alive) {
                return;
            }
            const std::string session = session_handle_of(response.results.get());
            if (response.answer != PortalAnswer::Granted || session.empty()) {
                session_failed(session_refused);
                return;
            }
            {
                const std::lock_guard lock(m_mutex);
                m_session = session;
            }
            if (m_closed_subscription != 0) {
                g_dbus_connection_signal_unsubscribe(m_portal.bus(), m_closed_subscription);
            }
            m_closed_subscription = g_dbus_connection_signal_subscribe(
                m_portal.bus(), PortalConnection::service, "org.freedesktop.portal.Session",
                "Closed", session.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                &PortalKeyboard::on_closed, this, nullptr);
            select_devices();
        });
}

void PortalKeyboard::select_devices() {
    std::string session;
    {
        const std::lock_guard lock(m_mutex);
        session = m_session;
    }
    const auto restore_token = m_version >= 2 ? read_token() : std::nullopt;
    m_portal.request(
        remote_desktop_interface, "SelectDevices",
        [this, session, restore_token](const std::string& token) {
            GVariantBuilder options = options_with(token);
            g_variant_builder_add(&options, "{sv}", "types", g_variant_new_uint32(keyboard_device));
            if (m_version >= 2) {
                g_variant_builder_add(&options, "{sv}", "persist_mode",
                                      g_variant_new_uint32(persist_until_revoked));
                if (restore_token) {
                    g_variant_builder_add(&options, "{sv}", "restore_token",
                                          g_variant_new_string(restore_token->c_str()));
                }
            }
            return g_variant_new("(o@a{sv})", session.c_str(), g_variant_builder_end(&options));
        },
        [this, alive = m_alive](PortalResponse response) {
            if (!*alive) {
                return;
            }
            if (response.answer != PortalAnswer::Granted) {
                session_failed(session_refused);
                return;
            }
            start();
        });
}

void PortalKeyboard::start() {
    std::string session;
    {
        const std::lock_guard lock(m_mutex);
        session = m_session;
    }
    m_portal.request(
        remote_desktop_interface, "Start",
        [session](const std::string& token) {
            GVariantBuilder options = options_with(token);
            return g_variant_new("(os@a{sv})", session.c_str(), "",
                                 g_variant_builder_end(&options));
        },
        [this, alive = m_alive](PortalResponse response) {
            if (!*alive) {
                return;
            }
            if (response.answer == PortalAnswer::Cancelled) {
                session_failed(consent_refused);
                return;
            }
            if (response.answer != PortalAnswer::Granted) {
                session_failed(start_failed);
                return;
            }
            std::uint32_t devices = 0;
            const gchar* restore_token = nullptr;
            if (response.results) {
                (void)g_variant_lookup(response.results.get(), "devices", "u", &devices);
                (void)g_variant_lookup(response.results.get(), "restore_token", "&s",
                                       &restore_token);
            }
            if ((devices & keyboard_device) == 0) {
                session_failed(no_keyboard);
                return;
            }
            if (restore_token != nullptr) {
                keep_token(restore_token);
            }
            const std::lock_guard lock(m_mutex);
            m_state = SessionState::Ready;
            m_changed.notify_all();
        });
}

void PortalKeyboard::session_failed(const char* why) {
    std::string session;
    {
        const std::lock_guard lock(m_mutex);
        session = std::exchange(m_session, {});
        m_state = SessionState::Failed;
        m_failure = why;
    }
    m_changed.notify_all();
    if (m_closed_subscription != 0) {
        g_dbus_connection_signal_unsubscribe(m_portal.bus(), m_closed_subscription);
        m_closed_subscription = 0;
    }
    m_portal.close_session(session);
}

void PortalKeyboard::on_closed(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                               const gchar* /*path*/, const gchar* /*interface*/,
                               const gchar* /*signal*/, GVariant* /*parameters*/, gpointer self) {
    auto* keyboard = static_cast<PortalKeyboard*>(self);
    g_dbus_connection_signal_unsubscribe(keyboard->m_portal.bus(), keyboard->m_closed_subscription);
    keyboard->m_closed_subscription = 0;
    const std::lock_guard lock(keyboard->m_mutex);
    keyboard->m_session.clear();
    keyboard->m_state = SessionState::Failed;
    keyboard->m_failure = session_closed;
    keyboard->m_changed.notify_all();
}

std::optional<std::string> PortalKeyboard::read_token() const {
    std::ifstream file(m_token_file);
    std::string token;
    if (!file || !std::getline(file, token) || token.empty()) {
        return std::nullopt;
    }
    return token;
}

void PortalKeyboard::keep_token(const std::string& token) const {
    // The token lets this user's program type without asking again, so only the user reads it;
    // it is written beside the file and renamed over it, so a reader never sees half of one.
    std::error_code error;
    std::filesystem::create_directories(m_token_file.parent_path(), error);
    const auto partial = m_token_file.string() + ".partial";
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    (void)::fchmod(fd, 0600);
    const std::string line = token + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    (void)::close(fd);
    if (!written || std::rename(partial.c_str(), m_token_file.c_str()) != 0) {
        (void)::unlink(partial.c_str());
    }
}

} // namespace voxlet::platform
