#pragma once

#include "platform/keyboard.h"
#include "platform/linux/layout_keys.h"
#include "platform/linux/paste_clipboard.h"
#include "platform/linux/portal_connection.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace voxlet::platform {

struct PortalTypingTiming {
    // How long typing waits for the user to answer the desktop's consent dialog.
    std::chrono::milliseconds consent_wait{std::chrono::minutes(2)};
    // How long the portal may take to take one key.
    std::chrono::milliseconds keys_wait{std::chrono::seconds(10)};
    // How long the focused program may take to read a pasted text from the clipboard.
    std::chrono::milliseconds paste_wait{std::chrono::seconds(3)};
};

// Typing through the desktop's RemoteDesktop portal (GNOME, KDE Plasma): one session with the
// keyboard, started when the keyboard is made so the desktop asks for consent at start-up rather
// than when a text is ready, and each character sent as the keys that type it in the desktop's
// layout in use (a line feed as Return), one key after the other. A text with a character that
// layout cannot type is pasted whole through a lent clipboard where there is one, else not typed
// at all. Where the portal can keep the consent, its restore token is kept in `token_file`,
// readable only by the user, so the desktop asks once.
class PortalKeyboard final : public Keyboard {
public:
    // Fails with a sentence when the session's portal has no RemoteDesktop interface.
    // With `paste`, a text the layout cannot type whole is pasted through the lent clipboard.
    static Result<std::unique_ptr<PortalKeyboard>>
    create(PortalConnection& portal, std::filesystem::path token_file,
           PortalTypingTiming timing = {}, std::unique_ptr<PasteClipboard> paste = nullptr);
    ~PortalKeyboard() override;
    PortalKeyboard(const PortalKeyboard&) = delete;
    PortalKeyboard& operator=(const PortalKeyboard&) = delete;

    // No program can tell which window has the focus, so the focus is always the same handle:
    // the text goes to whatever the user has focused at delivery.
    std::optional<WindowHandle> focused_window() override { return current_focus; }
    static constexpr WindowHandle current_focus = 1;
    TypingResult type_text(const std::string& text) override;

private:
    enum class SessionState { None, Starting, Ready, Failed };

    PortalKeyboard(PortalConnection& portal, std::filesystem::path token_file,
                   std::uint32_t version, PortalTypingTiming timing,
                   std::unique_ptr<PasteClipboard> paste);
    // Sends `events` (evdev code, pressed or released) one after the other, a Shift first in a
    // new session. Under m_typing.
    TypingResult send_keys(const std::string& session,
                           std::vector<std::pair<std::uint32_t, std::uint32_t>> events);
    TypingResult paste(const std::string& session, const std::string& text,
                       const LayoutKeys& layout);
    // Waits for a started session, starting one first where there is none (or it failed).
    Result<std::string> ready_session();

    // On the portal connection's thread.
    void start_session();
    void select_devices();
    void start();
    void session_failed(const char* why);
    static void on_closed(GDBusConnection* bus, const gchar* sender, const gchar* path,
                          const gchar* interface, const gchar* signal, GVariant* parameters,
                          gpointer self);

    std::optional<std::string> read_token() const;
    void keep_token(const std::string& token) const;

    PortalConnection& m_portal;
    std::filesystem::path m_token_file;
    std::uint32_t m_version;
    PortalTypingTiming m_timing;
    std::unique_ptr<PasteClipboard> m_paste;

    std::mutex m_mutex; // everything below
    std::condition_variable m_changed;
    SessionState m_state = SessionState::None;
    std::string m_session;
    std::string m_failure;
    // On the portal connection's thread only: the session's Closed signal, and whether this
    // object still exists for answers that arrive after it went.
    guint m_closed_subscription = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::mutex m_typing;          // one text at a time, so two texts never interleave their keys
    std::string m_primed_session; // the session whose first key went out; under m_typing
};

} // namespace voxlet::platform
