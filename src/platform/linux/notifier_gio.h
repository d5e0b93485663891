#pragma once

#include "platform/linux/gobject_ptr.h"
#include "platform/notifier.h"

#include <gio/gio.h>

#include <cstdint>
#include <optional>

namespace voxlet::platform {

// Desktop notifications through the freedesktop notification service on the session bus. Made,
// used and destroyed on the user-interface thread, whose main loop delivers the service's answers.
class GioNotifier final : public Notifier {
public:
    // Without a session bus every show fails with a sentence; nothing else depends on it.
    GioNotifier();
    ~GioNotifier() override;
    GioNotifier(const GioNotifier&) = delete;
    GioNotifier& operator=(const GioNotifier&) = delete;

    Status show(const Notice& notice, std::function<void()> on_action) override;

private:
    void send_waiting();
    static void on_capabilities(GObject* source, GAsyncResult* result, gpointer self);
    static void on_sent(GObject* source, GAsyncResult* result, gpointer self);
    static void on_signal(GDBusConnection* bus, const gchar* sender, const gchar* path,
                          const gchar* interface, const gchar* signal, GVariant* parameters,
                          gpointer self);

    GObjectPtr<GDBusConnection> m_bus;
    GObjectPtr<GCancellable> m_cancellable;
    guint m_subscription = 0;
    // How the server reads a notice's body; unknown until it told its capabilities.
    enum class BodyFormat { PlainText, Markup };
    std::optional<BodyFormat> m_body_format;
    // The service's id of the notice on screen; the next one takes its place.
    std::uint32_t m_shown_id = 0;
    // A notice sent before the service answered the previous one would not know which to replace,
    // so only the newest waiting notice goes once the answer is in.
    bool m_sending = false;
    std::optional<Notice> m_waiting;
    std::function<void()> m_on_action;
};

} // namespace voxlet::platform
