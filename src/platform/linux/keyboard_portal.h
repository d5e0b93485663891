#pragma once

#include "platform/keyboard.h"
#include "platform/linux/portal_connection.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace voxlet::platform {

struct PortalTypingTiming {
    // How long typing waits for the user to answer the desktop's consent dialog.
    std::chrono::milliseconds consent_wait{std::chrono::minutes(2)};
    // How long the portal may take to take every key of one text.
    std::chrono::milliseconds keys_wait{std::chrono::seconds(10)};
};

// Typing through the desktop's RemoteDesktop portal (GNOME, KDE Plasma): one session with the
// keyboard, started when the keyboard is made so the desktop asks for consent at start-up rather
// than when a text is ready, and each character sent as its keysym (a line feed as Return). Where
// the portal can keep the consent, its restore token is kept in `token_file`, readable only by
// the user, so the desktop asks once.
class PortalKeyboard final : public Keyboard {
public:
    // Fails with a sentence when the session's portal has no RemoteDesktop interface.
    static Result<std::unique_ptr<PortalKeyboard>> create(PortalConnection& portal,
                                                          std::filesystem::path token_file,
                                                          PortalTypingTiming timing = {});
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
                   std::uint32_t version, PortalTypingTiming timing);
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

    std::mutex m_mutex; // everything below
    std::condition_variable m_changed;
    SessionState m_state = SessionState::None;
    std::string m_session;
    std::string m_failure;
    // On the portal connection's thread only: the session's Closed signal, and whether this
    // object still exists for answers that arrive after it went.
    guint m_closed_subscription = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::mutex m_typing; // one text at a time, so two texts never interleave their keys
};

} // namespace voxlet::platform
