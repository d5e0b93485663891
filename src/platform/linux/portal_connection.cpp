/*
 * Talks to the desktop portal over D-Bus from a private thread with its own GLib context and loop.
 * A portal request is over only when two messages are in, the method's reply and the Response
 * signal, in either order; each sets a flag, and the request is dropped once both are set. Plain
 * calls and session closings are only counted while they are out. This bookkeeping has no lock and
 * relies on staying on that one thread, which other threads reach by posting tasks. Shutdown
 * cancels what is out and ends the loop after the last reply.
 */
#include "platform/linux/portal_connection.h"

#include <atomic>
#include <future>
#include <random>

namespace voxlet::platform {

namespace {

constexpr const char* request_interface = "org.freedesktop.portal.Request";

PortalAnswer answer_of(std::uint32_t code) {
    switch (code) {
    case 0:
        return PortalAnswer::Granted;
    case 1:
        return PortalAnswer::Cancelled;
    // Code 2 and any code not known here count as a failure.
    default:
        return PortalAnswer::Failed;
    }
}

} // namespace

// One request from its call to its Response. It lives until both the call's reply and the answer
// are in, since the portal may send the Response before this side has read the reply.
struct PortalConnection::Request {
    PortalConnection* connection = nullptr;
    std::uint64_t id = 0;
    // The object path listened on now; it changes if the portal's reply names another one.
    std::string path;
    // Zero means that no signal subscription is held.
    guint subscription = 0;
    bool replied = false;
    bool answered = false;
    std::function<void(PortalResponse)> done;
};

// The user data of one plain call: allocated in call() and freed by the reply callback, which GIO
// also runs when the call fails or is cancelled.
struct PortalConnection::Call {
    std::function<void(Result<GVariantPtr>)> done;
    PortalConnection* connection = nullptr;
};

Result<std::unique_ptr<PortalConnection>> PortalConnection::create() {
    GError* raw_error = nullptr;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
    const GErrorPtr error(raw_error);
    if (!bus) {
        return fail(
            "The desktop portal cannot be reached because this session has no message bus.");
    }
    return std::unique_ptr<PortalConnection>(new PortalConnection(std::move(bus)));
}

PortalConnection::PortalConnection(GObjectPtr<GDBusConnection> bus)
    : m_bus(std::move(bus)), m_context(g_main_context_new()),
      m_loop(g_main_loop_new(m_context, FALSE)), m_cancellable(g_cancellable_new()) {
    // Request paths carry the caller's unique name without its colon and with dots as
    // underscores.
    std::string name = g_dbus_connection_get_unique_name(m_bus.get());
    // A unique name of ":1.42" becomes "1_42" here and in the loop below.
    if (!name.empty() && name.front() == ':') {
        name.erase(0, 1);
    }
    for (char& c : name) {
        if (c == '.') {
            c = '_';
        }
    }
    m_sender = name;
    // Started last, once the sender name is ready, because the thread uses the members set above.
    m_thread = std::thread([this] { run(); });
}

PortalConnection::~PortalConnection() {
    // Calls still in flight are cancelled and their replies read before the loop ends, so no
    // request outlives the connection.
    post([this] {
        // Set before cancelling, so that the replies still to come do their bookkeeping but no
        // longer run the callers' callbacks.
        m_stopping = true;
        g_cancellable_cancel(m_cancellable.get());
        for (auto& [id, request] : m_requests) {
            if (request->subscription != 0) {
                g_dbus_connection_signal_unsubscribe(m_bus.get(), request->subscription);
                request->subscription = 0;
            }
            // No Response can arrive after the unsubscribe, so only the reply is still awaited.
            // The mark also keeps the reply handler from subscribing again.
            request->answered = true;
        }
        // With nothing in flight no later callback would end the loop, so it is checked here too.
        finish_stopping();
    });
    // The loop and context may be released only after the thread has left them.
    m_thread.join();
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

void PortalConnection::finish_stopping() {
    if (!m_stopping) {
        return;
    }
    // During shutdown a reply alone is enough to drop a request. With two requests of which one
    // has its reply, that one goes now and the other holds the loop open until its cancelled call
    // reports back.
    std::erase_if(m_requests, [](const auto& entry) { return entry.second->replied; });
    if (m_requests.empty() && m_calls_in_flight == 0) {
        g_main_loop_quit(m_loop);
    }
}

void PortalConnection::run() {
    // GDBus delivers replies and signals to the context that is the thread's default when the call
    // or subscription is made. This is what brings them to this loop, and why requests and calls
    // must start on this thread.
    g_main_context_push_thread_default(m_context);
    g_main_loop_run(m_loop);
    g_main_context_pop_thread_default(m_context);
}

void PortalConnection::post(std::function<void()> task) {
    auto* owned = new std::function<void()>(std::move(task));
    // From another thread the task is queued for the loop; on the connection's own thread GLib
    // runs it inside this call. The last argument frees the heap copy after the task has run.
    g_main_context_invoke_full(
        m_context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void PortalConnection::run_and_wait(std::function<void()> task) {
    std::promise<void> ran;
    auto done = ran.get_future();
    // Capturing by reference works because the caller stays blocked until the task has finished
    // with both objects.
    post([&task, &ran] {
        task();
        ran.set_value();
    });
    done.wait();
}

std::string PortalConnection::new_token() {
    static std::atomic<unsigned> counter{0};
    // Drawn once per process, while the counter rises with each call: with a salt of 7 the first
    // two tokens are "voxlet_7_1" and "voxlet_7_2".
    static const unsigned salt = std::random_device{}();
    return "voxlet_" + std::to_string(salt) + "_" + std::to_string(++counter);
}

std::optional<std::uint32_t> PortalConnection::interface_version(const char* interface) const {
    GError* raw_error = nullptr;
    // Blocks the calling thread for up to 5000 ms. A timeout and a missing interface both end as
    // no version.
    const GVariantPtr reply(g_dbus_connection_call_sync(
        m_bus.get(), service, object_path, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", interface, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        5000, nullptr, &raw_error));
    const GErrorPtr error(raw_error);
    if (!reply) {
        return std::nullopt;
    }
    // The reply wraps the value in a variant; unpacking gives a new reference, which the pointer
    // below releases.
    GVariant* boxed = nullptr;
    g_variant_get(reply.get(), "(v)", &boxed);
    const GVariantPtr value(boxed);
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32)) {
        return std::nullopt;
    }
    return g_variant_get_uint32(value.get());
}

void PortalConnection::request(const char* interface, const char* method,
                               const std::function<GVariant*(const std::string& token)>& parameters,
                               std::function<void(PortalResponse)> done) {
    const std::string token = new_token();
    auto request = std::make_unique<Request>();
    request->connection = this;
    request->id = ++m_last_request;
    request->done = std::move(done);
    // The raw pointer serves as user data for both callbacks. It stays valid because the map owns
    // the request and keeps it at least until the reply has been handled.
    Request* raw = request.get();
    m_requests.emplace(raw->id, std::move(request));
    // Listening starts before the call, so an answer that comes at once is not missed.
    subscribe(*raw, "/org/freedesktop/portal/desktop/request/" + m_sender + "/" + token);
    // The call takes over the floating arguments. A reply that is not a single object path is
    // reported as an error, so it ends as a failed request.
    g_dbus_connection_call(m_bus.get(), service, object_path, interface, method, parameters(token),
                           G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, m_cancellable.get(),
                           &PortalConnection::on_request_reply, raw);
}

void PortalConnection::subscribe(Request& request, const std::string& path) {
    if (request.subscription != 0) {
        g_dbus_connection_signal_unsubscribe(m_bus.get(), request.subscription);
    }
    request.path = path;
    request.subscription = g_dbus_connection_signal_subscribe(
        m_bus.get(), service, request_interface, "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &PortalConnection::on_response, &request, nullptr);
}

void PortalConnection::on_request_reply(GObject* source, GAsyncResult* result, gpointer data) {
    auto* request = static_cast<Request*>(data);
    PortalConnection* connection = request->connection;
    GError* raw_error = nullptr;
    const GVariantPtr reply(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
    const GErrorPtr error(raw_error);
    request->replied = true;
    // If the Response came first, the caller has already been told, and the reply only completes
    // the pair.
    if (!request->answered) {
        if (!reply) {
            connection->answer(*request, PortalResponse{PortalAnswer::Failed, nullptr});
        } else {
            // Portals older than the handle_token option choose the request's path themselves.
            const gchar* path = nullptr;
            g_variant_get(reply.get(), "(&o)", &path);
            // With sender "1_42" and token "voxlet_7_1" the expected path ends in
            // "/1_42/voxlet_7_1"; any other path moves the subscription there.
            if (request->path != path) {
                connection->subscribe(*request, path);
            }
        }
    }
    connection->forget_if_finished(request->id);
}

void PortalConnection::on_response(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                   const gchar* /*path*/, const gchar* /*interface*/,
                                   const gchar* /*signal*/, GVariant* parameters, gpointer data) {
    auto* request = static_cast<Request*>(data);
    // A repeated Response or one of another shape is dropped without changing the request.
    if (request->answered || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) {
        return;
    }
    std::uint32_t code = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &code, &results);
    PortalConnection* connection = request->connection;
    const std::uint64_t id = request->id;
    connection->answer(*request, PortalResponse{answer_of(code), GVariantPtr(results)});
    connection->forget_if_finished(id);
}

void PortalConnection::answer(Request& request, PortalResponse response) {
    request.answered = true;
    if (request.subscription != 0) {
        g_dbus_connection_signal_unsubscribe(m_bus.get(), request.subscription);
        request.subscription = 0;
    }
    // Moved out so that the callback can run only once, and whatever it captured is released when
    // this method returns.
    auto done = std::move(request.done);
    if (done && !m_stopping) {
        done(std::move(response));
    }
}

void PortalConnection::forget_if_finished(std::uint64_t id) {
    const auto found = m_requests.find(id);
    // After a Response that overtook the reply, only one flag is set and the entry stays, since
    // the reply callback still points to it.
    if (found != m_requests.end() && found->second->replied && found->second->answered) {
        m_requests.erase(found);
    }
    finish_stopping();
}

void PortalConnection::call(const char* interface, const char* method, GVariant* parameters,
                            std::function<void(Result<GVariantPtr>)> done) {
    ++m_calls_in_flight;
    auto* pending = new Call{std::move(done), this};
    g_dbus_connection_call(
        m_bus.get(), service, object_path, interface, method, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, m_cancellable.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<Call> call(static_cast<Call*>(data));
            GError* raw_error = nullptr;
            GVariantPtr reply(
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
            const GErrorPtr error(raw_error);
            PortalConnection* connection = call->connection;
            // Lowered before the callback runs, and matched by the increment in call(); a missed
            // decrement would keep the destructor waiting in join.
            --connection->m_calls_in_flight;
            if (!connection->m_stopping && call->done) {
                if (reply) {
                    call->done(std::move(reply));
                } else {
                    call->done(fail("The desktop portal refused the call."));
                }
            }
            connection->finish_stopping();
        },
        pending);
}

void PortalConnection::close_session(const std::string& session_handle,
                                     std::function<void()> closed) {
    if (session_handle.empty()) {
        if (closed) {
            closed();
        }
        return;
    }
    struct Closing {
        PortalConnection* connection;
        std::function<void()> closed;
    };
    ++m_calls_in_flight;
    // Addressed to the session's own object, not to the portal's main one.
    g_dbus_connection_call(
        m_bus.get(), service, session_handle.c_str(), "org.freedesktop.portal.Session", "Close",
        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, m_cancellable.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<Closing> closing(static_cast<Closing*>(data));
            const GVariantPtr reply(
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
            PortalConnection* connection = closing->connection;
            --connection->m_calls_in_flight;
            // Runs after an error reply as well, so a caller waiting to open the next session is
            // not held up by a session that was already gone.
            if (!connection->m_stopping && closing->closed) {
                closing->closed();
            }
            connection->finish_stopping();
        },
        new Closing{this, std::move(closed)});
}

} // namespace voxlet::platform
