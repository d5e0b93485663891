/*
 * Hosts the program's pages in native windows, each with a web view of its own, and runs the
 * message loop they share. Start-up is a chain: the windows are made first, the environment's
 * callback then starts their views, and a view is fully configured before it is sent to its page.
 * Commands arrive from the pages as web messages, while replies and events go back through a
 * locked task queue that a message-only window empties on the user-interface thread. A destroyed
 * window keeps its entry with a null handle, so callbacks that hold a pointer to the entry can
 * still check it.
 */
#include "platform/windows/shell_webview2.h"

#include "app/app_config.h"
#include "platform/web/embedded_files.h"
#include "platform/web/monitor_geometry.h"
#include "platform/web/page_origin.h"
#include "platform/web/page_response.h"
#include "platform/web/web_assets.h"
#include "platform/web/web_message.h"
#include "platform/windows/webview2_handler.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32_handles.h"

#include <WebView2.h>
#include <algorithm>
#include <shellscalingapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <utility>
#include <variant>

namespace voxlet::platform {

namespace {

constexpr wchar_t window_class[] = L"VoxletWebView2Window";
constexpr wchar_t dispatcher_class[] = L"VoxletWebView2Dispatcher";
// Posted to the dispatcher window as a wake-up only; the tasks themselves travel in m_tasks.
constexpr UINT run_tasks_message = WM_APP + 1;

Sentence no_window() {
    return fail("The window does not exist.");
}

// Text that cannot be converted becomes an empty string, so this suits text where a failure need
// not be reported; set_title calls to_wide itself because it does report one.
std::wstring wide(std::string_view text) {
    return to_wide(text).value_or(std::wstring());
}

// Text the SDK hands out, released with CoTaskMemFree.
std::string take_text(LPWSTR text) {
    const CoTaskText owned(text);
    if (text == nullptr) {
        return {};
    }
    return to_utf8(text).value_or(std::string());
}

// An undecorated window is a bare popup, and `resizable` has no effect on it. A decorated one
// starts as the full overlapped style and, when it is not resizable, loses the sizing border and
// the maximise button, the two ways a user could change its size.
DWORD style_of(const app::WindowConfig& config) {
    if (!config.decorations) {
        return WS_POPUP;
    }
    DWORD style = WS_OVERLAPPEDWINDOW;
    if (!config.resizable) {
        style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
    }
    return style;
}

// These flags are only the starting state: set_focusable and set_click_through later change single
// bits of the same extended style.
DWORD extended_style_of(const app::WindowConfig& config) {
    DWORD style = 0;
    if (!config.focusable) {
        style |= WS_EX_NOACTIVATE;
    }
    if (config.skip_taskbar) {
        // A tool window gets no taskbar button.
        style |= WS_EX_TOOLWINDOW;
    }
    if (config.always_on_top) {
        style |= WS_EX_TOPMOST;
    }
    return style;
}

// The outer size of a window whose inner (client) area is `width` x `height` logical pixels.
SIZE outer_size(HWND hwnd, DWORD style, DWORD extended, int width, int height, UINT dpi) {
    const double scale = scale_for_dpi(dpi);
    RECT rect{0, 0, to_physical(width, scale), to_physical(height, scale)};
    // An existing window is measured with the styles it has now, so `style` and `extended` count
    // only while there is no window yet; callers with a handle pass 0 for both.
    if (hwnd != nullptr) {
        style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
        extended = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    }
    AdjustWindowRectExForDpi(&rect, style, FALSE, extended, dpi);
    // The adjustment grows the rectangle outwards from the client area, so left and top can turn
    // negative and the size has to be a difference. If 0,0,800,600 became -8,-31,808,608, the
    // outer size would be 816 x 639.
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

std::optional<Monitor> monitor_of(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (monitor == nullptr || GetMonitorInfoW(monitor, &info) == FALSE) {
        return std::nullopt;
    }
    UINT dpi_x = 0;
    UINT dpi_y = 0;
    // A monitor whose DPI cannot be read is still reported: the DPI goes on as 0 and monitor_from
    // decides what to make of it.
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) {
        dpi_x = 0;
    }
    const auto& work = info.rcWork;
    return monitor_from(WorkArea{work.left, work.top, work.right, work.bottom}, dpi_x);
}

// Gives the identifier's folder under the local application data, with "WebView2" below it, or an
// empty string when that folder cannot be found; start_environment then passes null, which leaves
// the choice of folder to the engine.
std::wstring user_data_folder() {
    PWSTR local = nullptr;
    const HRESULT found =
        SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &local);
    const CoTaskText owned(local);
    // The engine's profile is no setting of the user's: it lives in the local, not the roaming,
    // application data, beside nothing the program keeps.
    if (FAILED(found) || local == nullptr) {
        return {};
    }
    return std::wstring(local) + L"\\" + wide(app::identifier) + L"\\WebView2";
}

// Blocks until the user dismisses it. It has no owner window, so it can be shown even when none of
// the program's windows are usable.
void show_error_dialog(std::string_view sentence) {
    MessageBoxW(nullptr, wide(sentence).c_str(), L"Error", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// The null folder asks for the runtime installed on the system rather than one shipped beside the
// program. A call that succeeds without giving a version still counts as not installed.
bool runtime_installed() {
    LPWSTR version = nullptr;
    const HRESULT found = GetAvailableCoreWebView2BrowserVersionString(nullptr, &version);
    const CoTaskText owned(version);
    return SUCCEEDED(found) && version != nullptr && *version != L'\0';
}

} // namespace

// One native window with its web view. It is allocated on the heap and its address is kept in the
// window's user data and in the engine's callbacks, so it must not move or be freed while those
// can still run.
struct WebView2Shell::Window {
    app::WindowConfig config{};
    std::string label;
    HWND hwnd = nullptr;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> view;
    WebView2Shell* shell = nullptr;
    // Mirrors the absence of WS_EX_NOACTIVATE in the window's style; set_focusable changes both
    // together.
    bool focusable = true;
    // Asked to come back from minimised; the window has not done so yet.
    bool restoring = false;
    // Follows WM_ACTIVATE, so other threads (the global shortcut's) can ask for it.
    std::atomic<bool> active{false};
};

WebView2Shell::WebView2Shell(HWND dispatcher, std::wstring user_data_folder)
    : m_dispatcher(dispatcher), m_user_data_folder(std::move(user_data_folder)) {}

// Closes the views before their windows and releases the environment after all of them, as the
// views were created from it. The dispatcher window goes last.
WebView2Shell::~WebView2Shell() {
    for (auto& window : m_windows) {
        if (window->controller) {
            window->controller->Close();
        }
        window->view.reset();
        window->controller.reset();
        if (window->hwnd != nullptr) {
            // With the user data cleared first, the messages DestroyWindow sends go to the default
            // procedure instead of to handle, which would work on an entry being torn down.
            SetWindowLongPtrW(window->hwnd, GWLP_USERDATA, 0);
            DestroyWindow(window->hwnd);
        }
    }
    if (m_environment != nullptr) {
        m_environment->Release();
    }
    if (m_dispatcher != nullptr) {
        SetWindowLongPtrW(m_dispatcher, GWLP_USERDATA, 0);
        DestroyWindow(m_dispatcher);
    }
}

// Checks for the runtime before anything else, so a system without it gets its own sentence and no
// window classes or COM state are set up. The thread that calls this owns the dispatcher window,
// so run must be called on the same thread for posted tasks to be carried out.
Result<std::unique_ptr<WebView2Shell>> WebView2Shell::create() {
    if (!runtime_installed()) {
        return fail(std::string(missing_runtime_sentence));
    }
    // Sizes and positions are physical pixels of the monitor a window is on; failing (set
    // already, or an older system) leaves what the process has.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // The web view's COM objects live on this, the user-interface, thread.
    if (const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        FAILED(com) && com != RPC_E_CHANGED_MODE) {
        return fail("The user interface could not be started.");
    }

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windows{};
    windows.cbSize = sizeof(windows);
    windows.lpfnWndProc = &WebView2Shell::window_procedure;
    windows.hInstance = instance;
    windows.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The program's icon resource, when the build gave it one.
    windows.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windows.lpszClassName = window_class;
    WNDCLASSEXW dispatcher{};
    dispatcher.cbSize = sizeof(dispatcher);
    dispatcher.lpfnWndProc = &WebView2Shell::dispatcher_procedure;
    dispatcher.hInstance = instance;
    dispatcher.lpszClassName = dispatcher_class;
    for (const auto* registered : {&windows, &dispatcher}) {
        // A class that is already registered is fine, so the shell can be created again in the
        // same process.
        if (RegisterClassExW(registered) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            return fail("The user interface could not be started.");
        }
    }
    // A message-only window is never shown and gets no broadcast messages; it exists to receive
    // run_tasks_message.
    const HWND dispatcher_window = CreateWindowExW(0, dispatcher_class, L"", 0, 0, 0, 0, 0,
                                                   HWND_MESSAGE, nullptr, instance, nullptr);
    if (dispatcher_window == nullptr) {
        return fail("The user interface could not be started.");
    }
    std::unique_ptr<WebView2Shell> shell(new WebView2Shell(dispatcher_window, user_data_folder()));
    // The window keeps the object's address, which stays the same when the unique_ptr is moved out
    // to the caller. Until this line runs, the dispatcher procedure finds null and ignores
    // wake-ups.
    SetWindowLongPtrW(dispatcher_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(shell.get()));
    return shell;
}

// Makes every native window first and starts the engine once afterwards. If one window fails, the
// engine is not started and the windows already made stay in m_windows until the destructor
// destroys them.
Status WebView2Shell::create_windows(std::span<const app::WindowConfig> windows) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Before a window exists there is no monitor to ask, so the first size uses the system's DPI;
    // a later move to another scale arrives as WM_DPICHANGED.
    const UINT dpi = GetDpiForSystem();
    for (const auto& config : windows) {
        auto entry = std::make_unique<Window>();
        entry->config = config;
        entry->label = std::string(config.label);
        entry->shell = this;
        entry->focusable = config.focusable;

        const DWORD style = style_of(config);
        const DWORD extended = extended_style_of(config);
        const SIZE size =
            outer_size(nullptr, style, extended, config.size.width, config.size.height, dpi);
        int x = CW_USEDEFAULT;
        int y = CW_USEDEFAULT;
        if (config.centered) {
            RECT work{};
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
            // Centres within the primary monitor's work area, which leaves out the taskbar. With a
            // work area from 0 to 1920 and a window 800 wide, x is (1920 - 800) / 2 = 560. A
            // window larger than the work area starts at its left or top edge, since the offset is
            // held at 0 or more.
            x = work.left + std::max<LONG>(0, ((work.right - work.left) - size.cx) / 2);
            y = work.top + std::max<LONG>(0, ((work.bottom - work.top) - size.cy) / 2);
        } else {
            x = 0;
            y = 0;
        }
        const HWND hwnd =
            CreateWindowExW(extended, window_class, wide(config.title).c_str(), style, x, y,
                            size.cx, size.cy, nullptr, nullptr, instance, entry.get());
        if (hwnd == nullptr) {
            return fail("The window could not be created.");
        }
        entry->hwnd = hwnd;
        if (config.visible) {
            // A window configured without focus must not take it from the program the user is
            // working in, so it is shown without being activated.
            ShowWindow(hwnd, config.focused ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
            UpdateWindow(hwnd);
        }
        m_windows.push_back(std::move(entry));
    }
    // Started only after the loop, because the callback walks m_windows to create the views and
    // has to find every window there.
    start_environment();
    return {};
}

// Failure can show up in two places: the call itself may be refused, or it may succeed and the
// callback later gets an error. Both show the dialog and ask the message loop to end with status
// 1.
void WebView2Shell::start_environment() {
    const auto folder = m_user_data_folder.empty() ? nullptr : m_user_data_folder.c_str();
    const HRESULT started =
        with_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                     IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                     ICoreWebView2Environment*>(
            [this](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
                if (FAILED(result) || environment == nullptr) {
                    m_environment_failed = true;
                    show_error_dialog("The WebView2 runtime could not be started.");
                    request_exit(1);
                    return S_OK;
                }
                // The callback's pointer is only lent for the call, so a reference is taken to
                // keep the environment; the destructor gives it back with Release.
                environment->AddRef();
                m_environment = environment;
                for (auto& window : m_windows) {
                    start_view(*window);
                }
                return S_OK;
            },
            [folder](ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
                return CreateCoreWebView2EnvironmentWithOptions(nullptr, folder, nullptr, handler);
            });
    if (FAILED(started)) {
        m_environment_failed = true;
        show_error_dialog("The WebView2 runtime could not be started.");
        request_exit(1);
    }
}

// Asks the environment for a controller, which arrives later in a callback on the user-interface
// thread. If that fails, the window simply stays without a view, a state that answer, emit and
// focus check for.
void WebView2Shell::start_view(Window& window) {
    if (window.hwnd == nullptr) {
        return;
    }
    Window* target = &window;
    (void)with_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                       IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                       ICoreWebView2Controller*>(
        [target](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
            // The window may have been destroyed between the request and this callback, which its
            // null handle shows.
            if (FAILED(result) || controller == nullptr || target->hwnd == nullptr) {
                return S_OK;
            }
            controller->AddRef();
            target->controller.reset(controller);
            ICoreWebView2* view = nullptr;
            if (FAILED(controller->get_CoreWebView2(&view)) || view == nullptr) {
                return S_OK;
            }
            // get_CoreWebView2 hands out a reference of its own, so no AddRef is needed here,
            // unlike for the controller above, which is only lent to the callback.
            target->view.reset(view);
            target->shell->configure_view(*target);
            return S_OK;
        },
        [&window, this](ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
            return m_environment->CreateCoreWebView2Controller(window.hwnd, handler);
        });
}

// Puts the settings, the resource filter and all event handlers in place before the final
// Navigate. If the navigation came earlier, the first page request could miss the handler that
// serves it from the embedded files.
void WebView2Shell::configure_view(Window& window) {
    auto* view = window.view.get();
    auto* controller = window.controller.get();

    ICoreWebView2Controller2* coloured = nullptr;
    // The background colour needs a newer controller interface; where the runtime lacks it, the
    // query fails and the view keeps its default colour.
    if (SUCCEEDED(controller->QueryInterface(IID_ICoreWebView2Controller2,
                                             reinterpret_cast<void**>(&coloured)))) {
        const auto& background = window.config.background;
        (void)coloured->put_DefaultBackgroundColor(
            COREWEBVIEW2_COLOR{background.a, background.r, background.g, background.b});
        coloured->Release();
    }
    // A new controller has no useful bounds of its own, so it is fitted to the client area here
    // and again on every WM_SIZE.
    RECT bounds{};
    GetClientRect(window.hwnd, &bounds);
    (void)controller->put_Bounds(bounds);

    ICoreWebView2Settings* settings = nullptr;
    if (SUCCEEDED(view->get_Settings(&settings)) && settings != nullptr) {
        // The browser's own tools, menus, zoom and error pages have no place in the program's
        // windows, and no native object is exposed to the pages.
        (void)settings->put_AreDevToolsEnabled(app::development_build() ? TRUE : FALSE);
        (void)settings->put_AreDefaultContextMenusEnabled(FALSE);
        (void)settings->put_IsStatusBarEnabled(FALSE);
        (void)settings->put_IsZoomControlEnabled(FALSE);
        (void)settings->put_AreHostObjectsAllowed(FALSE);
        (void)settings->put_IsBuiltInErrorPageEnabled(FALSE);
        (void)settings->put_IsWebMessageEnabled(TRUE);
        settings->Release();
    }

    Window* target = &window;
    // Receives the registration of each handler in turn and is not kept: no handler is removed on
    // its own, they all last as long as the view.
    EventRegistrationToken token{};
    // The pattern covers every address below the program's origin, so requests for pages, scripts,
    // styles and images there all reach serve.
    const std::wstring filter = wide(windows_page_origin) + L"/*";
    (void)view->AddWebResourceRequestedFilter(filter.c_str(),
                                              COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    (void)with_handler<ICoreWebView2WebResourceRequestedEventHandler,
                       IID_ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                       ICoreWebView2WebResourceRequestedEventArgs*>(
        [target](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
            target->shell->serve(*target, args);
            return S_OK;
        },
        [view, &token](ICoreWebView2WebResourceRequestedEventHandler* handler) {
            return view->add_WebResourceRequested(handler, &token);
        });

    // The windows show the program's own pages and nothing else: a link, a script or a dropped
    // address cannot take a window elsewhere or open a new one.
    (void)with_handler<ICoreWebView2NavigationStartingEventHandler,
                       IID_ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                       ICoreWebView2NavigationStartingEventArgs*>(
        [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
            LPWSTR uri = nullptr;
            // An address that cannot be read is cancelled just like a foreign one.
            if (FAILED(args->get_Uri(&uri)) || !is_own_page(take_text(uri), windows_page_origin)) {
                (void)args->put_Cancel(TRUE);
            }
            return S_OK;
        },
        [view, &token](ICoreWebView2NavigationStartingEventHandler* handler) {
            return view->add_NavigationStarting(handler, &token);
        });
    (void)with_handler<ICoreWebView2NewWindowRequestedEventHandler,
                       IID_ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                       ICoreWebView2NewWindowRequestedEventArgs*>(
        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
            // Handled without a window to show it in: nothing opens.
            (void)args->put_Handled(TRUE);
            return S_OK;
        },
        [view, &token](ICoreWebView2NewWindowRequestedEventHandler* handler) {
            return view->add_NewWindowRequested(handler, &token);
        });
    (void)with_handler<ICoreWebView2WebMessageReceivedEventHandler,
                       IID_ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                       ICoreWebView2WebMessageReceivedEventArgs*>(
        [target](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
            target->shell->receive(*target, args);
            return S_OK;
        },
        [view, &token](ICoreWebView2WebMessageReceivedEventHandler* handler) {
            return view->add_WebMessageReceived(handler, &token);
        });

    const std::wstring page = wide(windows_page_origin) + L"/" + wide(window.config.page);
    (void)view->Navigate(page.c_str());
}

// Answers a page's request from the files built into the program. A path that does not belong to
// the origin or has no embedded file gets a 404, so such a request does not go on to the network.
// When the request itself cannot be read, no response is set and the engine carries on by itself.
void WebView2Shell::serve(Window&, IUnknown* event) {
    auto* args = static_cast<ICoreWebView2WebResourceRequestedEventArgs*>(event);
    ICoreWebView2WebResourceRequest* request = nullptr;
    if (m_environment == nullptr || FAILED(args->get_Request(&request)) || request == nullptr) {
        return;
    }
    const ComPtr<ICoreWebView2WebResourceRequest> owned_request(request);
    LPWSTR uri = nullptr;
    (void)request->get_Uri(&uri);
    std::optional<WebAsset> asset;
    if (const auto path = embedded_path_of(take_text(uri), windows_page_origin)) {
        asset = find_web_asset(embedded_web_files(), *path);
    }
    ICoreWebView2WebResourceResponse* response = nullptr;
    if (!asset) {
        (void)m_environment->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", &response);
    } else {
        // SHCreateMemStream copies the bytes, and the response holds its own reference to the
        // stream, so this one can be released at the end of the block.
        const ComPtr<IStream> stream(
            SHCreateMemStream(reinterpret_cast<const BYTE*>(asset->content.data()),
                              static_cast<UINT>(asset->content.size())));
        const std::wstring headers = wide(page_response_headers(asset->mime_type));
        (void)m_environment->CreateWebResourceResponse(stream.get(), 200, L"OK", headers.c_str(),
                                                       &response);
    }
    if (response != nullptr) {
        (void)args->put_Response(response);
        response->Release();
    }
}

// Reads a command from a page and passes it to the command handler. The reply takes three steps:
// the handler calls back with a result, on whatever thread it likes, post_to_ui brings that to the
// user-interface thread, and answer sends it to the page under the call's id.
void WebView2Shell::receive(Window& window, IUnknown* event) {
    auto* args = static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(event);
    LPWSTR source = nullptr;
    // Only the program's own pages run commands; a message from anywhere else is not answered.
    if (FAILED(args->get_Source(&source)) || !is_own_page(take_text(source), windows_page_origin)) {
        return;
    }
    LPWSTR json = nullptr;
    if (FAILED(args->get_WebMessageAsJson(&json))) {
        return;
    }
    auto read = read_command_call(take_text(json));
    if (auto* malformed = std::get_if<MalformedCall>(&read)) {
        // Without an id the page could not match a reply to its call, so only a malformed call
        // that has one is answered.
        if (malformed->id) {
            answer(window, *malformed->id, fail(std::string(malformed_command_sentence)));
        }
        return;
    }
    auto call = std::get<CommandCall>(std::move(read));
    // The reply finds its window again by label instead of keeping a reference, because the window
    // may be gone by the time the command finishes; the result is then dropped.
    const std::string label = window.label;
    auto dispatch = [this, label, call = std::move(call)] {
        m_handler(call.name, call.args, [this, label, id = call.id](Result<nlohmann::json> result) {
            post_to_ui([this, label, id, result = std::move(result)] {
                if (auto* target = find(label)) {
                    answer(*target, id, result);
                }
            });
        });
    };
    // The pages start loading while the program is still starting; their first calls wait.
    if (!m_handler) {
        m_held_calls.emplace_back(std::move(dispatch));
        return;
    }
    dispatch();
}

// Must run on the user-interface thread, as the view's COM object belongs to it. A window without
// a view drops the reply.
void WebView2Shell::answer(Window& window, std::uint64_t id, const Result<nlohmann::json>& result) {
    if (window.view) {
        (void)window.view->PostWebMessageAsJson(wide(reply_message(id, result)).c_str());
    }
}

// Stores the handler before running the held calls, because each of them reads m_handler when it
// runs. They run in the order they arrived, from a list already taken out of the member.
void WebView2Shell::set_command_handler(CommandHandler handler) {
    m_handler = std::move(handler);
    for (const auto& call : std::exchange(m_held_calls, {})) {
        call();
    }
}

// The handler returns true to keep the window open; false, or having no handler, lets the close go
// ahead.
void WebView2Shell::set_close_handler(std::function<bool(std::string_view label)> handler) {
    m_close_handler = std::move(handler);
}

int WebView2Shell::run() {
    MSG message{};
    // GetMessageW gives 0 for WM_QUIT and -1 for an error, and both end the loop. The exit status
    // comes from m_exit_status, not from the quit message, which request_exit always posts with 0.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return m_exit_status.load();
}

// May be called from any thread. The task is queued before the wake-up is posted, so the
// dispatcher cannot wake to find it missing. Once the program is ending it returns false and the
// task is not taken.
bool WebView2Shell::post_to_ui(std::function<void()> task) {
    if (m_ending.load()) {
        return false;
    }
    {
        const std::lock_guard lock(m_tasks_lock);
        m_tasks.push_back(std::move(task));
    }
    return PostMessageW(m_dispatcher, run_tasks_message, 0, 0) != FALSE;
}

// Takes the whole queue in one swap and runs it without the lock, so a task may itself call
// post_to_ui without deadlock. If three tasks are queued before the first wake-up is handled, that
// wake-up runs all three and the other two find an empty queue.
void WebView2Shell::run_posted_tasks() {
    std::deque<std::function<void()>> tasks;
    {
        const std::lock_guard lock(m_tasks_lock);
        tasks.swap(m_tasks);
    }
    for (auto& task : tasks) {
        task();
    }
}

// Success means the event was queued, not that a page received it. The message is converted once
// here and copied into the task, so the caller's event name and payload need not outlive the call.
Status WebView2Shell::emit(std::string_view event, const nlohmann::json& payload) {
    const std::wstring message = wide(event_message(event, payload));
    if (!post_to_ui([this, message] {
            for (const auto& window : m_windows) {
                if (!window->view) {
                    continue;
                }
                // A view that is not showing the program's own page gets nothing.
                LPWSTR source = nullptr;
                if (SUCCEEDED(window->view->get_Source(&source)) &&
                    is_own_page(take_text(source), windows_page_origin)) {
                    (void)window->view->PostWebMessageAsJson(message.c_str());
                }
            }
        })) {
        return fail("The event could not be sent to the windows.");
    }
    return {};
}

WebView2Shell::Window* WebView2Shell::find(std::string_view label) {
    for (auto& window : m_windows) {
        // Entries of destroyed windows stay in the list, so the handle is checked too; a closed
        // window counts as one that does not exist.
        if (window->label == label && window->hwnd != nullptr) {
            return window.get();
        }
    }
    return nullptr;
}

bool WebView2Shell::has_window(std::string_view label) {
    return find(label) != nullptr;
}

Status WebView2Shell::show(std::string_view label) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    if (window->focusable) {
        // SW_SHOW activates the window. A minimised one is made visible but stays minimised and
        // inactive; bringing it back is left to unminimize and focus.
        ShowWindow(window->hwnd, IsIconic(window->hwnd) != FALSE ? SW_SHOWMINNOACTIVE : SW_SHOW);
    } else {
        // Shown where it is and above other windows, never taking the focus from the window
        // the user works in.
        ShowWindow(window->hwnd, SW_SHOWNOACTIVATE);
        SetWindowPos(window->hwnd, window->config.always_on_top ? HWND_TOPMOST : HWND_TOP, 0, 0, 0,
                     0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return {};
}

Status WebView2Shell::hide(std::string_view label) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    ShowWindow(window->hwnd, SW_HIDE);
    return {};
}

// A visible window is restored at once. Restoring a hidden one would also show it, so only the
// wish is recorded, and a later focus carries it out. For a hidden, minimised window the order is
// therefore unminimize, show, focus.
Status WebView2Shell::unminimize(std::string_view label) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    if (IsIconic(window->hwnd) != FALSE) {
        window->restoring = true;
        if (IsWindowVisible(window->hwnd) != FALSE) {
            ShowWindow(window->hwnd, SW_RESTORE);
            window->restoring = false;
        }
    }
    return {};
}

// Restores a minimised window only if unminimize asked for that before; otherwise it flashes the
// taskbar button and still reports success.
Status WebView2Shell::focus(std::string_view label) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    if (!window->focusable) {
        return fail("The window cannot take the keyboard focus.");
    }
    if (IsIconic(window->hwnd) != FALSE) {
        if (!window->restoring) {
            // A minimised window stays where it is and asks for attention in the taskbar.
            FLASHWINFO flash{sizeof(FLASHWINFO), window->hwnd, FLASHW_TRAY | FLASHW_TIMERNOFG, 0,
                             0};
            FlashWindowEx(&flash);
            return {};
        }
        ShowWindow(window->hwnd, SW_RESTORE);
    }
    window->restoring = false;
    SetForegroundWindow(window->hwnd);
    // Activating the native window does not by itself put the keyboard into the page, so the focus
    // is passed on to the web view.
    if (window->controller) {
        (void)window->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    }
    return {};
}

Result<bool> WebView2Shell::is_focused(std::string_view label) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    return window->active.load();
}

Result<bool> WebView2Shell::is_visible(std::string_view label) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    // Windows still counts a minimised window as visible, so that case is ruled out separately.
    return IsWindowVisible(window->hwnd) != FALSE && IsIconic(window->hwnd) == FALSE;
}

// The style stops the system from activating the window, and the flag steers show, focus and the
// answer to WM_MOUSEACTIVATE; changing only one would make them disagree.
Status WebView2Shell::set_focusable(std::string_view label, bool focusable) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    auto extended = static_cast<DWORD>(GetWindowLongPtrW(window->hwnd, GWL_EXSTYLE));
    extended =
        focusable ? extended & ~static_cast<DWORD>(WS_EX_NOACTIVATE) : extended | WS_EX_NOACTIVATE;
    SetWindowLongPtrW(window->hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(extended));
    window->focusable = focusable;
    return {};
}

Status WebView2Shell::set_title(std::string_view label, std::string_view title) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    const auto text = to_wide(title);
    if (!text || SetWindowTextW(window->hwnd, text->c_str()) == FALSE) {
        return fail("The window title could not be set.");
    }
    return {};
}

// Takes the logical size of the client area and scales it by the DPI of the monitor the window is
// on now; the frame is added from the window's current styles.
Status WebView2Shell::set_inner_size(std::string_view label, int width, int height) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    const SIZE size = outer_size(window->hwnd, 0, 0, width, height, GetDpiForWindow(window->hwnd));
    if (SetWindowPos(window->hwnd, nullptr, 0, 0, size.cx, size.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) == FALSE) {
        return fail("The window could not be resized.");
    }
    return {};
}

// Takes physical screen pixels for the outer top-left corner; unlike in set_inner_size, nothing is
// scaled.
Status WebView2Shell::set_position(std::string_view label, int x, int y) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    if (SetWindowPos(window->hwnd, nullptr, x, y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) == FALSE) {
        return fail("The window could not be moved.");
    }
    return {};
}

Status WebView2Shell::set_click_through(std::string_view label, bool enabled) {
    auto* window = find(label);
    if (window == nullptr) {
        return no_window();
    }
    auto extended = static_cast<DWORD>(GetWindowLongPtrW(window->hwnd, GWL_EXSTYLE));
    // A layered, transparent window lets the pointer's clicks through to what is below it.
    constexpr DWORD through = WS_EX_LAYERED | WS_EX_TRANSPARENT;
    // Only these two bits change, so the topmost, tool-window and no-activate flags set elsewhere
    // survive.
    extended = enabled ? extended | through : extended & ~through;
    SetWindowLongPtrW(window->hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(extended));
    if (enabled) {
        // A layered window is not drawn until its attributes are set; alpha 255 keeps it fully
        // opaque.
        SetLayeredWindowAttributes(window->hwnd, 0, 255, LWA_ALPHA);
    }
    return {};
}

std::optional<Monitor> WebView2Shell::current_monitor(std::string_view label) {
    auto* window = find(label);
    if (window == nullptr) {
        return std::nullopt;
    }
    // Picks the nearest monitor even when the window lies outside all of them.
    return monitor_of(MonitorFromWindow(window->hwnd, MONITOR_DEFAULTTONEAREST));
}

std::optional<Monitor> WebView2Shell::monitor_under_pointer() {
    POINT pointer{};
    if (GetCursorPos(&pointer) == FALSE) {
        return std::nullopt;
    }
    return monitor_of(MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST));
}

// The quit has to be posted before m_ending is set, since post_to_ui refuses tasks after that.
// Tasks queued earlier still run, as the quit is itself a task behind them. A repeated call
// replaces the status but posts nothing and returns false.
bool WebView2Shell::request_exit(int status) {
    m_exit_status.store(status);
    const bool posted = post_to_ui([] { PostQuitMessage(0); });
    m_ending.store(true);
    return posted;
}

LRESULT CALLBACK WebView2Shell::dispatcher_procedure(HWND hwnd, UINT message, WPARAM wparam,
                                                     LPARAM lparam) {
    if (message == run_tasks_message) {
        // The pointer is null while the window is being created and again once the destructor has
        // cleared it; a wake-up is then swallowed.
        if (auto* shell =
                reinterpret_cast<WebView2Shell*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
            shell->run_posted_tasks();
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Connects a native window to its entry during WM_NCCREATE and from then on passes its messages to
// handle. Messages that come before that, or after WM_DESTROY has cleared the user data, get the
// default treatment.
LRESULT CALLBACK WebView2Shell::window_procedure(HWND hwnd, UINT message, WPARAM wparam,
                                                 LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        // Messages come before CreateWindowExW returns: the window knows its handle from here.
        static_cast<Window*>(creation->lpCreateParams)->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (window == nullptr) {
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    return window->shell->handle(*window, hwnd, message, wparam, lparam);
}

// Cases that break still go on to DefWindowProcW, so the system's own work is done as well, such
// as setting the keyboard focus on activation; cases that return replace that work.
LRESULT WebView2Shell::handle(Window& window, HWND hwnd, UINT message, WPARAM wparam,
                              LPARAM lparam) {
    switch (message) {
    case WM_SIZE:
        if (window.controller) {
            RECT bounds{};
            GetClientRect(window.hwnd, &bounds);
            (void)window.controller->put_Bounds(bounds);
        }
        // A size message with any other state means the window is no longer minimised, so a
        // pending restore is settled. The minimised state leaves the wish in place for focus.
        if (wparam != SIZE_MINIMIZED) {
            window.restoring = false;
        }
        return 0;
    case WM_ACTIVATE:
        window.active.store(LOWORD(wparam) != WA_INACTIVE);
        break;
    case WM_MOUSEACTIVATE:
        // Clicks reach the page of a window that cannot take the focus without activating it.
        if (!window.focusable) {
            return MA_NOACTIVATE;
        }
        break;
    case WM_GETMINMAXINFO: {
        const auto& minimum = window.config.min_size;
        // A minimum counts only when both sides are positive. It is given for the client area,
        // while the system wants the outer size, hence the conversion at the window's current DPI.
        if (minimum.width > 0 && minimum.height > 0) {
            const SIZE size = outer_size(window.hwnd, 0, 0, minimum.width, minimum.height,
                                         GetDpiForWindow(window.hwnd));
            auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
            limits->ptMinTrackSize = POINT{size.cx, size.cy};
        }
        return 0;
    }
    case WM_DPICHANGED: {
        // Moved to a monitor of another scale: the system's suggested rectangle keeps the
        // window's logical size.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window.hwnd, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_ERASEBKGND: {
        // The window's colour shows until the page has painted.
        const auto& colour = window.config.background;
        RECT area{};
        GetClientRect(window.hwnd, &area);
        HBRUSH brush = CreateSolidBrush(RGB(colour.r, colour.g, colour.b));
        FillRect(reinterpret_cast<HDC>(wparam), &area, brush);
        DeleteObject(brush);
        // Tells the system that the background is done, so it does not erase it again.
        return 1;
    }
    case WM_CLOSE:
        // When the handler does not keep the window, the default procedure destroys it, which
        // leads to WM_DESTROY below.
        if (m_close_handler && m_close_handler(window.label)) {
            return 0;
        }
        break;
    // Lets go of the view while the native window still exists, then marks the entry as gone so
    // that find skips it. The parameter `hwnd` is used for the last call because window.hwnd is
    // already null. No quit is posted here: closing the last window does not end run, only
    // request_exit does.
    case WM_DESTROY:
        if (window.controller) {
            window.controller->Close();
        }
        window.view.reset();
        window.controller.reset();
        window.hwnd = nullptr;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

} // namespace voxlet::platform
