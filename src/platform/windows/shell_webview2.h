#pragma once

#include "app/app_config.h"
#include "platform/desktop_shell.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>
#include <windows.h>
// The COM base types, which a lean <windows.h> leaves out.
#include <unknwn.h>

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;

namespace voxlet::platform {

// Why a computer without a WebView2 runtime cannot start the program, and where to get one.
inline constexpr std::string_view missing_runtime_sentence =
    "Voxlet needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer. "
    "Download it from https://developer.microsoft.com/microsoft-edge/webview2/ and "
    "start Voxlet again.";

// The desktop shell on Win32 and WebView2: two top-level windows, each with a web view showing
// the embedded pages under the shell's own origin, the command and event channels over web
// messages, and the user-interface thread (the thread that created the shell, which runs the
// message loop).
class WebView2Shell final : public DesktopShell {
public:
    // Fails with missing_runtime_sentence when no WebView2 runtime is installed (the windows could
    // not show anything without it); the program tells the user.
    static Result<std::unique_ptr<WebView2Shell>> create();
    ~WebView2Shell() override;
    WebView2Shell(const WebView2Shell&) = delete;
    WebView2Shell& operator=(const WebView2Shell&) = delete;

    // Creates the windows in order and starts their web views; the pages load as the views come
    // up, while the message loop runs.
    Status create_windows(std::span<const app::WindowConfig> windows);

    // Calls from pages of another origin than the shell's are not handed on.
    void set_command_handler(CommandHandler handler) override;
    void set_close_handler(std::function<bool(std::string_view label)> handler) override;
    // Runs the Win32 message loop.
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
    struct Window;

    WebView2Shell(HWND dispatcher, std::wstring user_data_folder);
    Window* find(std::string_view label);
    void start_environment();
    void start_view(Window& window);
    void configure_view(Window& window);
    void serve(Window& window, IUnknown* args);
    void receive(Window& window, IUnknown* args);
    void answer(Window& window, std::uint64_t id, const Result<nlohmann::json>& answer);
    void run_posted_tasks();
    static LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK dispatcher_procedure(HWND hwnd, UINT message, WPARAM wparam,
                                                 LPARAM lparam);
    LRESULT handle(Window& window, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    HWND m_dispatcher;
    std::wstring m_user_data_folder;
    ICoreWebView2Environment* m_environment = nullptr;
    bool m_environment_failed = false;
    std::vector<std::unique_ptr<Window>> m_windows;
    CommandHandler m_handler;
    std::vector<std::function<void()>> m_held_calls;
    std::function<bool(std::string_view)> m_close_handler;
    std::mutex m_tasks_lock;
    std::deque<std::function<void()>> m_tasks;
    std::atomic<bool> m_ending{false};
    std::atomic<int> m_exit_status{0};
};

} // namespace voxlet::platform
