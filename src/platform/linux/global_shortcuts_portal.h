#pragma once

#include "platform/global_shortcuts.h"
#include "platform/linux/portal_connection.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace voxlet::platform {

// System-wide shortcuts through the desktop's GlobalShortcuts portal (GNOME, KDE Plasma,
// Hyprland): a portal session per registration, the combination offered as the preferred trigger
// of one shortcut, and the desktop's Activated and Deactivated reported as pressed and released.
// The desktop decides on the binding itself, may ask the user first and may let the user change
// the trigger later, so the outcome arrives through the binding listener with the desktop's own
// description of the trigger. Presses and the listener run on the portal connection's thread.
class PortalGlobalShortcuts final : public GlobalShortcuts {
public:
    // Fails with a sentence when the session's portal has no GlobalShortcuts interface.
    static Result<std::unique_ptr<PortalGlobalShortcuts>> create(PortalConnection& portal);
    ~PortalGlobalShortcuts() override;
    PortalGlobalShortcuts(const PortalGlobalShortcuts&) = delete;
    PortalGlobalShortcuts& operator=(const PortalGlobalShortcuts&) = delete;

    Status unregister_all() override;
    Status register_shortcut(const shortcuts::Accelerator& accelerator,
                             std::function<void(ShortcutState)> handler) override;
    [[nodiscard]] bool binds_later() const override { return true; }
    void set_binding_listener(std::function<void(Result<std::string>)> listener) override;

private:
    explicit PortalGlobalShortcuts(PortalConnection& portal) : m_portal(portal) {}

    // On the portal connection's thread.
    void create_session(std::uint64_t generation, const std::string& trigger);
    void bind(std::uint64_t generation, const std::string& trigger);
    // Reports the keys the session's list holds; without any, runs `when_unbound` instead where
    // given.
    void list(std::uint64_t generation, std::function<void()> when_unbound);
    [[nodiscard]] Result<std::string> checked_outcome(const std::string& description) const;
    void end_session(std::function<void()> ended = {});
    void report(std::uint64_t generation, const Result<std::string>& outcome);
    void press(std::uint64_t generation, ShortcutState state);
    void subscribe(const char* interface, const char* signal, const char* path);
    static void on_signal(GDBusConnection* bus, const gchar* sender, const gchar* path,
                          const gchar* interface, const gchar* signal, GVariant* parameters,
                          gpointer self);

    PortalConnection& m_portal;

    // Held while the handler or the listener runs, so after unregister_all returns neither runs
    // for the registration it ended.
    std::mutex m_call_mutex;
    std::uint64_t m_generation = 0; // the registration in force; guarded by m_call_mutex
    std::function<void(ShortcutState)> m_handler;        // guarded by m_call_mutex
    std::function<void(Result<std::string>)> m_listener; // guarded by m_call_mutex

    // Only on the portal connection's thread.
    std::string m_session; // the session handle, empty without one
    std::uint64_t m_session_generation = 0;
    std::vector<guint> m_subscriptions; // the session's signals
    bool m_creating = false;            // a CreateSession awaits its answer
    std::optional<std::pair<std::uint64_t, std::string>> m_next; // the registration after it
    // Whether this object still exists, for answers that arrive after it went.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace voxlet::platform
