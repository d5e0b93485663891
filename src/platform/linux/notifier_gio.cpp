/*
 * Sends desktop notices over the session bus without blocking, one call in flight at a time. A
 * notice waits in the single slot m_waiting; send_waiting first asks the server for its
 * capabilities, then sends the notice, and each answer clears m_sending and, unless the
 * capabilities call failed, goes back to send_waiting. The id in a Notify answer serves twice: the
 * next notice replaces that one, and on_signal uses it to tell clicks on our notice from other
 * signals.
 */
#include "platform/linux/notifier_gio.h"

#include <string>
#include <string_view>

namespace voxlet::platform {

namespace {

constexpr const char* service_name = "org.freedesktop.Notifications";
constexpr const char* service_path = "/org/freedesktop/Notifications";
constexpr const char* service_interface = "org.freedesktop.Notifications";
// "default" is what the servers report for a click on the notice itself.
constexpr const char* click_action = "default";
constexpr const char* open_action = "open";

// Servers that offer "body-markup" read the body as a subset of markup: a sentence with "<" or "&"
// would show mangled or not at all. Quotes need no escaping there.
std::string escape_markup(std::string_view text) {
    // Each input character is looked at once, so the ampersand of an entity just written is not
    // escaped again. Bytes of multi-byte UTF-8 characters fall through to the default case
    // unchanged.
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

GioNotifier::GioNotifier() : m_cancellable(g_cancellable_new()) {
    GError* raw_error = nullptr;
    // Waits for the connection. A failure shows only as a null m_bus, which show checks; the error
    // is taken over just to be freed.
    m_bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
    const GErrorPtr error(raw_error);
    if (m_bus) {
        // A null sender matches signals from whichever process sends them on this path and
        // interface, so on_signal has to filter by notice id.
        m_subscription = g_dbus_connection_signal_subscribe(
            m_bus.get(), nullptr, service_interface, "ActionInvoked", service_path, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, &GioNotifier::on_signal, this, nullptr);
    }
}

GioNotifier::~GioNotifier() {
    // A call still in flight answers into a cancelled callback that no longer looks at this.
    g_cancellable_cancel(m_cancellable.get());
    // The session connection is shared within the process and can outlive this object, so the
    // handler that carries `this` must be removed. Zero means nothing was subscribed.
    if (m_bus && m_subscription != 0) {
        g_dbus_connection_signal_unsubscribe(m_bus.get(), m_subscription);
    }
}

// Success means the notice was accepted, not that it appeared. If A is being sent while B and then
// C arrive, C overwrites B in the slot and goes out after A is answered.
Status GioNotifier::show(const Notice& notice, std::function<void()> on_action) {
    if (!m_bus) {
        return fail("Desktop notifications are not available in this session.");
    }
    m_waiting = notice;
    m_on_action = std::move(on_action);
    if (!m_sending) {
        send_waiting();
    }
    return {};
}

// Called only while no call is in flight. An empty slot ends the chain of calls.
void GioNotifier::send_waiting() {
    if (!m_waiting) {
        return;
    }
    if (!m_body_format) {
        // The body's format depends on the server, asked once before the first notice.
        m_sending = true;
        // The notice stays in m_waiting during this question, so a newer one can still take its
        // place; on_capabilities then calls back here to send it.
        g_dbus_connection_call(m_bus.get(), service_name, service_path, service_interface,
                               "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                               G_DBUS_CALL_FLAGS_NONE, -1, m_cancellable.get(),
                               &GioNotifier::on_capabilities, this);
        return;
    }
    const Notice notice = std::move(*m_waiting);
    // A moved-from optional still holds a value; without the reset the next answer would send an
    // emptied notice.
    m_waiting.reset();
    m_sending = true;

    // The protocol wants actions as a flat list of key and label in turn, here four strings: both
    // keys carry the same label.
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    for (const char* key : {click_action, open_action}) {
        g_variant_builder_add(&actions, "s", key);
        g_variant_builder_add(&actions, "s", notice.action_label.c_str());
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string("com.voxlet.desktop"));
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
    // The arguments: application name, the id to replace, icon, summary, body, actions, hints and
    // the server's own expiry (-1).
    const std::string body =
        *m_body_format == BodyFormat::Markup ? escape_markup(notice.body) : notice.body;
    // While m_shown_id is 0 the service makes a new notice. g_variant_new copies the strings and
    // uses up both builders, and the call takes the floating result, so nothing is released here.
    GVariant* arguments =
        g_variant_new("(susssasa{sv}i)", "Voxlet", m_shown_id, "com.voxlet.desktop",
                      notice.title.c_str(), body.c_str(), &actions, &hints, -1);
    g_dbus_connection_call(m_bus.get(), service_name, service_path, service_interface, "Notify",
                           arguments, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
                           m_cancellable.get(), &GioNotifier::on_sent, this);
}

void GioNotifier::on_sent(GObject* source, GAsyncResult* result, gpointer self) {
    GError* raw_error = nullptr;
    const GVariantPtr reply(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
    const GErrorPtr error(raw_error);
    // Cancellation comes from the destructor, so `self` may already be gone and must not be
    // touched before this test.
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;
    }
    auto* notifier = static_cast<GioNotifier*>(self);
    notifier->m_sending = false;
    // After a failed send the earlier id stays, and the failed notice is not tried again.
    if (reply) {
        guint32 id = 0;
        g_variant_get(reply.get(), "(u)", &id);
        notifier->m_shown_id = id;
    }
    notifier->send_waiting();
}

void GioNotifier::on_capabilities(GObject* source, GAsyncResult* result, gpointer self) {
    GError* raw_error = nullptr;
    const GVariantPtr reply(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
    const GErrorPtr error(raw_error);
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;
    }
    auto* notifier = static_cast<GioNotifier*>(self);
    notifier->m_sending = false;
    // A server that did not answer is asked again with the next notice.
    if (!reply) {
        // Going on to send_waiting instead would ask again at once, and keep asking for as long as
        // the service fails.
        notifier->m_waiting.reset();
        return;
    }
    // Plain text holds unless the list names "body-markup". Once set, the format is kept and the
    // question is not repeated.
    notifier->m_body_format = BodyFormat::PlainText;
    GVariantIter* capabilities = nullptr;
    g_variant_get(reply.get(), "(as)", &capabilities);
    const gchar* capability = nullptr;
    // The "&s" format borrows each string from the reply, so none is freed in the loop; the
    // iterator itself is.
    while (g_variant_iter_loop(capabilities, "&s", &capability)) {
        if (std::string_view(capability) == "body-markup") {
            notifier->m_body_format = BodyFormat::Markup;
        }
    }
    g_variant_iter_free(capabilities);
    notifier->send_waiting();
}

void GioNotifier::on_signal(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                            const gchar* /*path*/, const gchar* /*interface*/,
                            const gchar* /*signal*/, GVariant* parameters, gpointer self) {
    auto* notifier = static_cast<GioNotifier*>(self);
    // Unpacking with a format that does not match the value's type is an error in GLib, so the
    // type is tested first.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        return;
    }
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    const std::string_view key(action);
    // Before the first answer m_shown_id is 0, so the test for 0 keeps a signal with that id from
    // matching.
    if (id == 0 || id != notifier->m_shown_id || (key != click_action && key != open_action)) {
        return;
    }
    if (notifier->m_on_action) {
        notifier->m_on_action();
    }
}

} // namespace voxlet::platform
