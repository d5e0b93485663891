#pragma once

#include "app/app_config.h"
#include "platform/desktop_shell.h"
#include "platform/linux/web_context_gtk.h"

#include <gtk/gtk.h>

#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace voxlet::platform {

// The desktop shell on GTK 3 and WebKitGTK: the windows with their pages, the event channel to
// them, and the user-interface thread (GTK's main loop on the thread that created the shell).
class GtkShell final : public DesktopShell {
public:
    // Starts GTK and the web engine; fails without a display.
    static Result<std::unique_ptr<GtkShell>> create(PageSource source, bool automation);
    ~GtkShell() override;
    GtkShell(const GtkShell&) = delete;
    GtkShell& operator=(const GtkShell&) = delete;

    // Creates the windows in order, loads their pages and shows the visible ones.
    Status create_windows(std::span<const app::WindowConfig> windows);

    void set_command_handler(CommandHandler handler) override;
    void set_close_handler(std::function<bool(std::string_view label)> handler) override;
    // Runs GTK's main loop.
    int run() override;

    bool post_to_ui(std::function<void()> task) override;
    Status emit(std::string_view event, const nlohmann::json& payload) override;
    bool has_window(std::string_view label) override;
    Status show(std::string_view label) override;
    Status hide(std::string_view label) override;
    Status unminimize(std::string_view label) override;
    Status focus(std::string_view label) override;
    // Callable from any thread.
    Result<bool> is_focused(std::string_view label) override;
    Result<bool> is_visible(std::string_view label) override;
    Status set_focusable(std::string_view label, bool focusable) override;
    Status set_title(std::string_view label, std::string_view title) override;
    Status set_inner_size(std::string_view label, int width, int height) override;
    Status set_position(std::string_view label, int x, int y) override;
    Status set_click_through(std::string_view label, bool enabled) override;
    std::optional<Monitor> current_monitor(std::string_view label) override;
    std::optional<Monitor> monitor_under_pointer() override;
    bool request_exit(int status) override;

private:
    struct Window {
        std::string label;
        GtkWindow* window = nullptr;
        WebKitWebView* view = nullptr;
        bool resizable = true;
        // Not managed by the window manager: never focused, placed and raised by the program.
        bool unmanaged = false;
        GtkShell* shell = nullptr;
        // Follows GTK's is-active, so other threads (the global shortcut's) can ask for it.
        std::atomic<bool> active{false};
        // Asked to come back from minimised; the window system has not answered yet.
        bool restoring = false;
    };

    explicit GtkShell(std::unique_ptr<WebContext> web);
    Window* find(std::string_view label);
    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer data);

    std::unique_ptr<WebContext> m_web;
    std::vector<std::unique_ptr<Window>> m_windows;
    std::function<bool(std::string_view)> m_close_handler;
    std::atomic<int> m_exit_status{0};
};

} // namespace voxlet::platform
