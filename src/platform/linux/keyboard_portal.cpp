#include "platform/linux/keyboard_portal.h"

#include "platform/linux/x11_keys.h"

#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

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

Result<std::unique_ptr<PortalKeyboard>> PortalKeyboard::create(PortalConnection& portal,
                                                               std::filesystem::path token_file,
                                                               PortalTypingTiming timing) {
    const auto version = portal.interface_version(remote_desktop_interface);
    if (!version) {
        return fail(no_portal);
    }
    std::unique_ptr<PortalKeyboard> keyboard(
        new PortalKeyboard(portal, std::move(token_file), *version, timing));
    {
        const std::lock_guard lock(keyboard->m_mutex);
        keyboard->m_state = SessionState::Starting;
    }
    portal.post([raw = keyboard.get()] { raw->start_session(); });
    return keyboard;
}

PortalKeyboard::PortalKeyboard(PortalConnection& portal, std::filesystem::path token_file,
                               std::uint32_t version, PortalTypingTiming timing)
    : m_portal(portal), m_token_file(std::move(token_file)), m_version(version), m_timing(timing) {}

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
    // Every key goes out in order on one connection; the answer to the last tells that the portal
    // took them all.
    struct Outcome {
        std::promise<bool> all_taken;
        std::size_t waiting = 0;
        bool failed = false;
    };
    auto outcome = std::make_shared<Outcome>();
    auto taken = outcome->all_taken.get_future();
    m_portal.post([this, outcome, session = *session, characters = std::move(*characters)] {
        outcome->waiting = characters.size() * 2;
        if (outcome->waiting == 0) {
            outcome->all_taken.set_value(true);
            return;
        }
        for (const char32_t character : characters) {
            const auto symbol = static_cast<gint32>(x11::character_symbol(character));
            for (const std::uint32_t state : {key_pressed, key_released}) {
                GVariantBuilder options;
                g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
                m_portal.call(remote_desktop_interface, "NotifyKeyboardKeysym",
                              g_variant_new("(o@a{sv}iu)", session.c_str(),
                                            g_variant_builder_end(&options), symbol, state),
                              [outcome](const Result<GVariantPtr>& reply) {
                                  outcome->failed = outcome->failed || !reply;
                                  if (--outcome->waiting == 0) {
                                      outcome->all_taken.set_value(!outcome->failed);
                                  }
                              });
            }
        }
    });
    if (taken.wait_for(m_timing.keys_wait) != std::future_status::ready || !taken.get()) {
        return fail(keys_failed);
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
