#pragma once

#include "base/result.h"
#include "platform/linux/gobject_ptr.h"

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace voxlet::platform {

// How a portal answered a request: the user allowed it, the user dismissed it, or the portal
// ended it otherwise (the Response codes 0, 1 and 2).
enum class PortalAnswer { Granted, Cancelled, Failed };

struct PortalResponse {
    PortalAnswer answer = PortalAnswer::Failed;
    GVariantPtr results; // the a{sv} of the Response; empty when the call itself failed
};

// The desktop portal on the session bus, served on a thread of its own: every answer of the
// portal arrives there, so nothing waits on the user-interface thread while the desktop asks the
// user for consent, and a thread that must wait for an answer can do so without stopping the
// loop that delivers it.
class PortalConnection {
public:
    static constexpr const char* service = "org.freedesktop.portal.Desktop";
    static constexpr const char* object_path = "/org/freedesktop/portal/desktop";

    // Fails without a session bus.
    static Result<std::unique_ptr<PortalConnection>> create();
    ~PortalConnection();
    PortalConnection(const PortalConnection&) = delete;
    PortalConnection& operator=(const PortalConnection&) = delete;

    GDBusConnection* bus() const { return m_bus.get(); }

    // The `version` property of a portal interface; none when the portal lacks the interface.
    // Callable from any thread; it waits for the answer.
    std::optional<std::uint32_t> interface_version(const char* interface) const;

    // Runs `task` on the connection's thread, in the order posted.
    void post(std::function<void()> task);
    // Runs `task` on the connection's thread after everything posted before it, and returns
    // once it ran. Not on the connection's thread.
    void run_and_wait(std::function<void()> task);

    // A token for a request or session that no other of this program's requests uses.
    static std::string new_token();

    // Calls `method` of `interface`, which answers through a Request object. `parameters` gets
    // the request's handle_token and makes the call's arguments. `done` hears the Response once.
    // On the connection's thread only.
    void request(const char* interface, const char* method,
                 const std::function<GVariant*(const std::string& token)>& parameters,
                 std::function<void(PortalResponse)> done);

    // Calls a method that answers at once; `done` hears the reply or a sentence.
    // On the connection's thread only.
    void call(const char* interface, const char* method, GVariant* parameters,
              std::function<void(Result<GVariantPtr>)> done);

    // Ends a portal session; nothing more is heard from it. `closed` runs once the portal
    // answered (at once without a session), so a session of the same name can follow.
    // On the connection's thread only.
    void close_session(const std::string& session_handle, std::function<void()> closed = {});

private:
    struct Request;
    struct Call;

    explicit PortalConnection(GObjectPtr<GDBusConnection> bus);
    void run();
    void subscribe(Request& request, const std::string& path);
    void answer(Request& request, PortalResponse response);
    void forget_if_finished(std::uint64_t id);
    void finish_stopping();
    static void on_request_reply(GObject* source, GAsyncResult* result, gpointer data);
    static void on_response(GDBusConnection* bus, const gchar* sender, const gchar* path,
                            const gchar* interface, const gchar* signal, GVariant* parameters,
                            gpointer data);

    GObjectPtr<GDBusConnection> m_bus;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    GObjectPtr<GCancellable> m_cancellable;
    std::string m_sender; // the unique name as the portal writes it in request paths

    // Only on the connection's thread.
    std::map<std::uint64_t, std::unique_ptr<Request>> m_requests;
    std::uint64_t m_last_request = 0;
    int m_calls_in_flight = 0;
    bool m_stopping = false;

    std::thread m_thread; // last, so it starts after everything it uses
};

} // namespace voxlet::platform
