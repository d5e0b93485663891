/*
 * Runs the GIO notifier against a small notification server on the session bus and checks what
 * arrives there and what comes back. Both sides live in one thread: their messages move only while
 * run_until() turns the default main context, so a test calls show(), runs the loop until the
 * server has received something, and then looks at it. The server has to exist before the notifier
 * shows anything, and because it owns a well-known bus name, one server at a time can run.
 */
#include "platform/linux/notifier_gio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace {

using voxlet::platform::GioNotifier;
using voxlet::platform::Notice;

// GDBus checks calls against this description before on_call sees them, so the argument order and
// types here must agree with the format strings used for unpacking and answering.
constexpr const char* server_interface = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities">
      <arg type="as" direction="out"/>
    </method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

// What the server was asked to show.
struct Received {
    // Zero asks for a new notice; another value names the notice to be replaced.
    std::uint32_t replaces_id = 0;
    std::uint32_t id = 0;
    std::string summary;
    std::string body;
    // A flat list of pairs: a key the server reports back, then the label the user sees.
    std::vector<std::string> actions;
};

// The notification service of a desktop, reduced to what the program uses: it owns the
// service's name on the private session bus, tells its capabilities, answers Notify with an id
// (the replaced one when there is one) and can report a chosen action.
class NotificationServer {
public:
    explicit NotificationServer(std::vector<std::string> capabilities)
        : m_capabilities(std::move(capabilities)) {
        // The server opens a connection of its own instead of taking GIO's shared one, so the
        // destructor can close it without cutting off the notifier.
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        EXPECT_NE(address, nullptr) << (error != nullptr ? error->message : "no session bus");
        m_bus = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
        EXPECT_NE(m_bus, nullptr);
        m_node = g_dbus_node_info_new_for_xml(server_interface, nullptr);
        static const GDBusInterfaceVTable vtable{
            &NotificationServer::on_call, nullptr, nullptr, {}};
        // The object is registered before the name is requested; the other way round, a call could
        // reach the name while nothing answers at the path. The server passes its own address as
        // user data, so it must stay in place until it is unregistered.
        m_object = g_dbus_connection_register_object(m_bus, "/org/freedesktop/Notifications",
                                                     m_node->interfaces[0], &vtable, this, nullptr,
                                                     nullptr);
        GVariant* owned = g_dbus_connection_call_sync(
            m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4U),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        EXPECT_NE(owned, nullptr);
        g_variant_unref(owned);
    }
    // The object goes first, so no call can reach a server that is being destroyed.
    ~NotificationServer() {
        g_dbus_connection_unregister_object(m_bus, m_object);
        // Closing the connection gives the service's name up for the next test's server.
        g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
        g_dbus_node_info_unref(m_node);
        g_object_unref(m_bus);
    }
    // GDBus keeps the address of this object and the destructor releases raw handles, so a copy
    // would release them twice.
    NotificationServer(const NotificationServer&) = delete;
    NotificationServer& operator=(const NotificationServer&) = delete;

    // Emits the signal to everyone on the bus, as no receiver is named. The flush sends it out now
    // instead of leaving it to a later turn of the loop.
    void choose(std::uint32_t id, const char* action) {
        g_dbus_connection_emit_signal(m_bus, nullptr, "/org/freedesktop/Notifications",
                                      "org.freedesktop.Notifications", "ActionInvoked",
                                      g_variant_new("(us)", id, action), nullptr);
        g_dbus_connection_flush_sync(m_bus, nullptr, nullptr);
    }

    std::vector<Received> received;

private:
    // GDBus calls this from the main context, so it runs inside run_until() on the test's own
    // thread and `received` needs no lock.
    static void on_call(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                        const gchar* /*interface*/, const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self) {
        auto* server = static_cast<NotificationServer*>(self);
        // The interface declares two methods, so whatever is not GetCapabilities is Notify.
        if (std::string_view(method) == "GetCapabilities") {
            GVariantBuilder capabilities;
            g_variant_builder_init(&capabilities, G_VARIANT_TYPE("as"));
            for (const auto& capability : server->m_capabilities) {
                g_variant_builder_add(&capabilities, "s", capability.c_str());
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &capabilities));
            return;
        }
        Received call;
        const gchar* summary = nullptr;
        const gchar* body = nullptr;
        GVariantIter* actions = nullptr;
        // The & forms borrow strings from `parameters`, which is why they are copied into `call`
        // below. The list of actions comes as a newly allocated iterator that has to be freed, and
        // a null pointer skips a value the tests do not need.
        g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", nullptr, &call.replaces_id, nullptr,
                      &summary, &body, &actions, nullptr, nullptr);
        call.summary = summary;
        call.body = body;
        const gchar* action = nullptr;
        while (g_variant_iter_loop(actions, "&s", &action)) {
            call.actions.emplace_back(action);
        }
        g_variant_iter_free(actions);
        // Ids start at 1, since 0 means that nothing is replaced. A first notice gets 1; a call
        // that replaces 1 gets 1 again and does not use up a number.
        call.id = call.replaces_id != 0 ? call.replaces_id : ++server->m_last_id;
        // Recorded before the answer goes out, so a test can see the call while the notifier is
        // still waiting for its id.
        server->received.push_back(call);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", call.id));
    }

    std::vector<std::string> m_capabilities;
    GDBusConnection* m_bus = nullptr;
    GDBusNodeInfo* m_node = nullptr;
    guint m_object = 0;
    std::uint32_t m_last_id = 0;
};

// Runs the main loop, which carries both the server's and the notifier's messages, until
// `done` or a deadline.
template <typename Condition> bool run_until(Condition done) {
    // The steady clock is not moved by changes to the system time, so the ten seconds hold.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // FALSE makes the call return at once when nothing is ready. A blocking call could sleep
        // past the deadline if no message ever came.
        g_main_context_iteration(nullptr, FALSE);
    }
    return true;
}

TEST(GioNotifier, ShowsOneNoticeAtATimeAndReportsItsAction) {
    NotificationServer server({"actions", "body"});
    GioNotifier notifier;
    int opened = 0;
    const Notice first{.title = "Voxlet", .body = "First sentence.", .action_label = "Open Voxlet"};
    const Notice second{
        .title = "Voxlet", .body = "Second sentence.", .action_label = "Open Voxlet"};
    const Notice third{.title = "Voxlet", .body = "Third sentence.", .action_label = "Open Voxlet"};
    // Two notices in a row, before the server answered anything: only the newer one shows.
    ASSERT_TRUE(notifier.show(first, [&] { ++opened; }));
    ASSERT_TRUE(notifier.show(second, [&] { ++opened; }));
    // The loop has not run between the two calls to show(), so the first notice was still waiting
    // and could be dropped in favour of the second.
    ASSERT_TRUE(run_until([&] { return server.received.size() == 1; }));
    EXPECT_EQ(server.received[0].replaces_id, 0U);
    EXPECT_EQ(server.received[0].summary, "Voxlet");
    EXPECT_EQ(server.received[0].body, "Second sentence.");
    // Two keys carry the same label: "default" is the key for a click on the notice itself, "open"
    // is the one for the button.
    EXPECT_EQ(server.received[0].actions,
              (std::vector<std::string>{"default", "Open Voxlet", "open", "Open Voxlet"}));

    // A later one takes the place of the one on screen.
    ASSERT_TRUE(notifier.show(third, [&] { ++opened; }));
    ASSERT_TRUE(run_until([&] { return server.received.size() == 2; }));
    // The notifier can only know this id from the server's answer to the first Notify, so this
    // also shows that it read the answer.
    EXPECT_EQ(server.received[1].replaces_id, server.received[0].id);
    EXPECT_EQ(server.received[1].body, "Third sentence.");

    // Another program's notice, or an action the program did not offer, opens nothing.
    server.choose(server.received[1].id + 100, "open");
    server.choose(server.received[1].id, "snooze");
    // Signals from one connection arrive in the order sent. Once this one has been counted, the
    // two before it have been handled too, so a count of exactly one proves that they were
    // ignored.
    server.choose(server.received[1].id, "open");
    ASSERT_TRUE(run_until([&] { return opened > 0; }));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(server.received.size(), 2U);
}

// A server that reads the body as markup gets the sentence escaped, so it shows as written; one
// that reads plain text gets it unchanged.
TEST(GioNotifier, SendsTheBodyInTheFormatTheServerReads) {
    // Holds each character in question: the angle brackets and the ampersand are escaped for
    // markup, while the apostrophe and the double quotes stay as they are in both rows.
    const std::string sentence = R"(Voxlet's <b>service</b> said "R&D" > 3.)";
    const struct {
        std::vector<std::string> capabilities;
        std::string body;
    } rows[] = {
        {{"actions", "body", "body-markup"},
         R"(Voxlet's &lt;b&gt;service&lt;/b&gt; said "R&amp;D" &gt; 3.)"},
        {{"actions", "body"}, sentence},
    };
    // Each row needs a fresh pair, as the capabilities belong to the server. The notifier is
    // declared last and so destroyed first, while its server still exists.
    for (const auto& row : rows) {
        NotificationServer server(row.capabilities);
        GioNotifier notifier;
        ASSERT_TRUE(
            notifier.show({.title = "Voxlet", .body = sentence, .action_label = "Open"}, [] {}));
        ASSERT_TRUE(run_until([&] { return server.received.size() == 1; }));
        EXPECT_EQ(server.received[0].body, row.body);
    }
}

} // namespace
