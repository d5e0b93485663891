#include "platform/linux/shell_gtk.h"

#include "base/c_handle.h"
#include "platform/linux/bench_hooks.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/icons_gtk.h"
#include "platform/linux/main_loop.h"
#include "platform/linux/x11_time.h"

#include <algorithm>

namespace voxlet::platform {

namespace {

// Converts to Status as well as Result<bool>, so every lookup by label can fail with the same
// sentence.
Sentence no_window() {
    return fail("The window does not exist.");
}

// Maps 0..255 to GDK's 0..1. The divisor is a double on purpose: 51 becomes 0.2, where
// whole-number division would give 0.
GdkRGBA to_gdk(const app::Rgba& colour) {
    return GdkRGBA{colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a / 255.0};
}

// A monitor's work area and scale in physical pixels; GDK reports them in logical pixels.
Monitor to_monitor(GdkMonitor* monitor) {
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
    // At scale 2 a work area of 1920 by 1040 becomes 3840 by 2080, and its origin is scaled the
    // same way. set_position divides again, so callers can compute in physical pixels.
    return Monitor{area.x * scale, area.y * scale, area.width * scale, area.height * scale,
                   static_cast<double>(scale)};
}

} // namespace

GtkShell::GtkShell(std::unique_ptr<WebContext> web) : m_web(std::move(web)) {}

GtkShell::~GtkShell() {
    // Destroying a window runs its "destroy" handler, which writes to the entry, so this has to
    // happen while m_windows is still intact. Windows closed earlier have a null pointer and are
    // skipped.
    for (auto& window : m_windows) {
        if (window->window != nullptr) {
            gtk_widget_destroy(GTK_WIDGET(window->window));
        }
    }
}

Result<std::unique_ptr<GtkShell>> GtkShell::create(PageSource source, bool automation) {
    // Placing the overlay, keeping it above other windows, typing and the global shortcut all
    // rest on X11; on a Wayland desktop the program runs through XWayland.
    gdk_set_allowed_backends("x11");
    // The backend choice above only counts if it is made before GTK opens the display here.
    if (!gtk_init_check(nullptr, nullptr)) {
        return fail("There is no display to show the windows on.");
    }
    g_set_prgname(std::string(app::identifier).c_str());
    g_set_application_name(std::string(app::product_name).c_str());
    if (auto icon = install_default_window_icon(); !icon) {
        return icon.error();
    }
    auto web = WebContext::create(std::move(source), automation);
    if (!web) {
        return web.error();
    }
    return std::unique_ptr<GtkShell>(new GtkShell(std::move(*web)));
}

Status GtkShell::create_windows(std::span<const app::WindowConfig> windows) {
    for (const auto& config : windows) {
        auto entry = std::make_unique<Window>();
        entry->label = std::string(config.label);
        entry->resizable = config.resizable;
        entry->shell = this;

        // A window that must never take the focus and stays above the others (the overlay) is
        // one the window manager does not manage: an override-redirect window of the
        // notification type. Window managers and compositors leave such a window where the
        // program puts it and never focus it, whatever their configuration (asking a managed
        // window not to take the focus is only a hint, which sway, for one, ignores, and it
        // places such windows itself). XWayland compositors give the focus to unmanaged windows
        // unless their type says they never want it, which the notification type does.
        const bool unmanaged = !config.focusable && config.always_on_top && !config.decorations;
        entry->unmanaged = unmanaged;
        auto* window =
            GTK_WINDOW(gtk_window_new(unmanaged ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL));
        if (unmanaged) {
            gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_NOTIFICATION);
        }
        const std::string title(config.title);
        gtk_window_set_title(window, title.c_str());
        gtk_window_set_role(window, entry->label.c_str());
        gtk_window_set_default_size(window, config.size.width, config.size.height);
        gtk_window_set_resizable(window, config.resizable ? TRUE : FALSE);
        gtk_window_set_decorated(window, config.decorations ? TRUE : FALSE);
        gtk_window_set_keep_above(window, config.always_on_top ? TRUE : FALSE);
        gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar ? TRUE : FALSE);
        gtk_window_set_skip_pager_hint(window, config.skip_taskbar ? TRUE : FALSE);
        gtk_window_set_accept_focus(window, config.focusable ? TRUE : FALSE);
        gtk_window_set_focus_on_map(window, config.focused ? TRUE : FALSE);
        if (config.centered) {
            gtk_window_set_position(window, GTK_WIN_POS_CENTER);
        }
        if (config.min_size.width > 0 && config.min_size.height > 0) {
            GdkGeometry hints{};
            hints.min_width = config.min_size.width;
            hints.min_height = config.min_size.height;
            gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
        }

        const auto background = to_gdk(config.background);
        auto* view = m_web->create_view(background);
        if (!config.resizable) {
            // A window that cannot be resized takes the size its content asks for.
            gtk_widget_set_size_request(GTK_WIDGET(view), config.size.width, config.size.height);
        }
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        gtk_widget_show(GTK_WIDGET(view));

        entry->window = window;
        entry->view = view;
        g_signal_connect(window, "delete-event", G_CALLBACK(&GtkShell::on_delete), entry.get());
        g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                             auto* gone = static_cast<Window*>(data);
                             gone->window = nullptr;
                             gone->view = nullptr;
                         }),
                         entry.get());
        g_signal_connect(window, "notify::is-active",
                         G_CALLBACK(+[](GtkWindow* changed, GParamSpec*, gpointer data) {
                             static_cast<Window*>(data)->active.store(
                                 gtk_window_is_active(changed) != FALSE);
                         }),
                         entry.get());

        // A window minimised again is no longer on its way back.
        g_signal_connect(
            window, "window-state-event",
            G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer data) -> gboolean {
                if ((event->changed_mask & event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) !=
                    0) {
                    static_cast<Window*>(data)->restoring = false;
                }
                return FALSE;
            }),
            entry.get());
        // A window that asked for attention while minimised stops asking once it has the focus.
        g_signal_connect(window, "focus-in-event",
                         G_CALLBACK(+[](GtkWidget* focused, GdkEvent*, gpointer) -> gboolean {
                             gtk_window_set_urgency_hint(GTK_WINDOW(focused), FALSE);
                             return FALSE;
                         }),
                         nullptr);

        // The page loads first: the engine's web process starts while the window is made.
        m_web->load(view, config.page);
        // Realized while hidden, so its monitor can be read and it can be placed before showing.
        gtk_widget_realize(GTK_WIDGET(window));
        if (entry->label == app::main_window) {
            m_web->set_automation_view(view);
        }
        if (config.focused) {
            // Asked for once the window is on screen: a focus request for a window that is not
            // mapped yet is lost when no window manager hands the focus over.
            g_signal_connect(
                window, "map-event",
                G_CALLBACK(+[](GtkWidget* mapped, GdkEvent*, gpointer) -> gboolean {
                    g_signal_handlers_disconnect_matched(mapped, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                                         nullptr, GINT_TO_POINTER(1));
                    // A map that was already taken back (hidden at start-up)
                    // must not show the window again.
                    if (gtk_widget_get_visible(mapped)) {
                        gtk_window_present_with_time(
                            GTK_WINDOW(mapped), x11_server_time(gtk_widget_get_window(mapped)));
                    }
                    return FALSE;
                }),
                GINT_TO_POINTER(1));
        }
        if (config.visible) {
            gtk_widget_show(GTK_WIDGET(window));
        }
        m_windows.push_back(std::move(entry));
    }
    return {};
}

// TRUE keeps the window open, FALSE lets GTK destroy it. Without a handler the window closes. The
// handler is read at the time of the event, so it may be set after the windows are made.
gboolean GtkShell::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    const auto& handler = window->shell->m_close_handler;
    return handler && handler(window->label) ? TRUE : FALSE;
}

void GtkShell::set_command_handler(CommandHandler handler) {
    m_web->set_command_handler(std::move(handler));
}

void GtkShell::set_close_handler(std::function<bool(std::string_view label)> handler) {
    m_close_handler = std::move(handler);
}

int GtkShell::run() {
    gtk_main();
    // Read after the loop has ended, so it is the status request_exit stored before posting the
    // quit.
    return m_exit_status.load();
}

bool GtkShell::post_to_ui(std::function<void()> task) {
    return post_to_main_loop(std::move(task));
}

// An event "ready" with payload {"n":1} ends in the call window.__voxletEvent("ready",{"n":1}).
// Invalid UTF-8 in the payload is replaced instead of throwing. Success means the script was
// posted, not that a page received it.
Status GtkShell::emit(std::string_view event, const nlohmann::json& payload) {
    // The page's bridge defines window.__voxletEvent and hands each call to its listeners.
    const std::string script =
        "window.__voxletEvent&&window.__voxletEvent(" + nlohmann::json(event).dump() + "," +
        payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
    // The script is captured by value because the caller's event and payload may be gone when the
    // task runs. The shell itself is captured by pointer and must still exist then.
    if (!post_to_main_loop([this, script] {
            for (const auto& window : m_windows) {
                // A view that is not showing the program's own page gets nothing.
                if (window->view != nullptr && m_web->shows_app_page(window->view)) {
                    WebContext::run_script(window->view, script);
                }
            }
        })) {
        return fail("The event could not be sent to the windows.");
    }
    return {};
}

// A destroyed window counts as missing even though its entry remains. If labels repeat, the first
// live one is found.
GtkShell::Window* GtkShell::find(std::string_view label) {
    for (auto& window : m_windows) {
        if (window->label == label && window->window != nullptr) {
            return window.get();
        }
    }
    return nullptr;
}

bool GtkShell::has_window(std::string_view label) {
    return find(label) != nullptr;
}

Status GtkShell::show(std::string_view label) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    const bool was_hidden = gtk_widget_get_visible(GTK_WIDGET(window->window)) == FALSE;
    gtk_widget_show(GTK_WIDGET(window->window));
    if (window->unmanaged) {
        // No window manager keeps it above the others, so it goes on top each time it shows.
        gdk_window_raise(gtk_widget_get_window(GTK_WIDGET(window->window)));
    }
    if (was_hidden) {
        bench::report_shown(window->view, label);
    }
    return {};
}

Status GtkShell::hide(std::string_view label) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    gtk_widget_hide(GTK_WIDGET(window->window));
    return {};
}

Status GtkShell::unminimize(std::string_view label) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    gtk_window_deiconify(window->window);
    // Restoring is only a request to the window manager, so the window may still read as minimised
    // when focus is called next. This flag tells focus to present it anyway.
    window->restoring = true;
    return {};
}

Status GtkShell::focus(std::string_view label) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    // Tells the caller at once, since presenting such a window would not give it the keyboard.
    if (!gtk_window_get_accept_focus(window->window)) {
        return fail("The window cannot take the keyboard focus.");
    }
    // Presenting would also restore a minimised window; one that is minimised (and not being
    // restored by unminimize) is only marked as asking for attention and stays where it is.
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window->window));
    if (gdk_window != nullptr && !window->restoring &&
        (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) != 0) {
        gtk_window_set_urgency_hint(window->window, TRUE);
        // Marking the window for attention counts as success, so the caller cannot tell it from a
        // real focus change.
        return {};
    }
    // The flag serves one focus call; later ones go by the window's actual state again.
    window->restoring = false;
    gtk_window_present_with_time(
        window->window, x11_server_time(gtk_widget_get_window(GTK_WIDGET(window->window))));
    return {};
}

Result<bool> GtkShell::is_focused(std::string_view label) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    return window->active.load();
}

Result<bool> GtkShell::is_visible(std::string_view label) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    if (gtk_widget_get_visible(GTK_WIDGET(window->window)) == FALSE) {
        return false;
    }
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window->window));
    // A shown window without a GDK window has no state to read and counts as visible; a minimised
    // one does not.
    return gdk_window == nullptr ||
           (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) == 0;
}

Status GtkShell::set_focusable(std::string_view label, bool focusable) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    if (focusable && window->unmanaged) {
        return fail("The window cannot take the keyboard focus.");
    }
    gtk_window_set_accept_focus(window->window, focusable ? TRUE : FALSE);
    gtk_window_set_focus_on_map(window->window, focusable ? TRUE : FALSE);
    return {};
}

Status GtkShell::set_title(std::string_view label, std::string_view title) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    // A string_view need not end in a null character, which GTK's C string requires.
    const std::string text(title);
    gtk_window_set_title(window->window, text.c_str());
    return {};
}

Status GtkShell::set_inner_size(std::string_view label, int width, int height) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    // A fixed-size window follows its content's request, so the view's request has to change too;
    // resizing alone would not alter it. Width and height are passed on unscaled, in logical
    // pixels, unlike the coordinates of set_position.
    if (!window->resizable) {
        gtk_widget_set_size_request(GTK_WIDGET(window->view), width, height);
    }
    gtk_window_resize(window->window, width, height);
    return {};
}

Status GtkShell::set_position(std::string_view label, int x, int y) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window->window)));
    // GTK moves windows in logical pixels. The division drops the remainder: at scale 2, x = 101
    // becomes 50, which is physical pixel 100.
    gtk_window_move(window->window, x / scale, y / scale);
    return {};
}

Status GtkShell::set_click_through(std::string_view label, bool enabled) {
    auto* window = find(label);
    GdkWindow* gdk_window =
        window != nullptr ? gtk_widget_get_window(GTK_WIDGET(window->window)) : nullptr;
    if (gdk_window == nullptr) {
        return no_window();
    }
    if (enabled) {
        const base::CHandle<cairo_region_t, &cairo_region_destroy> nothing(cairo_region_create());
        gdk_window_input_shape_combine_region(gdk_window, nothing.get(), 0, 0);
    } else {
        gdk_window_input_shape_combine_region(gdk_window, nullptr, 0, 0);
    }
    return {};
}

std::optional<Monitor> GtkShell::current_monitor(std::string_view label) {
    auto* window = find(label);
    GdkWindow* gdk_window =
        window != nullptr ? gtk_widget_get_window(GTK_WIDGET(window->window)) : nullptr;
    if (gdk_window == nullptr) {
        return std::nullopt;
    }
    // GDK picks the monitor when a window spans several, and a missing one is passed on as no
    // value.
    GdkMonitor* monitor =
        gdk_display_get_monitor_at_window(gdk_window_get_display(gdk_window), gdk_window);
    if (monitor == nullptr) {
        return std::nullopt;
    }
    return to_monitor(monitor);
}

std::optional<Monitor> GtkShell::monitor_under_pointer() {
    GdkDisplay* display = gdk_display_get_default();
    // Each step depends on the one before, so a missing display, seat or pointer ends in the
    // single null test below.
    GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The pointer position and this lookup both use logical pixels; only to_monitor converts to
    // physical ones.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    if (monitor == nullptr) {
        return std::nullopt;
    }
    return to_monitor(monitor);
}

bool GtkShell::request_exit(int status) {
    // Stored before the quit is posted, so run cannot return an older status. Tasks posted earlier
    // still run first, and a request made before run ends the loop soon after it starts.
    m_exit_status.store(status);
    return post_to_main_loop([] { gtk_main_quit(); });
}

} // namespace voxlet::platform
