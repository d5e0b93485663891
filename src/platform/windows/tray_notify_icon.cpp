/*
 * Keeps an icon in the notification area, opens a menu from it and shows notices as its balloon.
 * build() has to succeed first: it makes the menu, then the hidden window, then the icon, and
 * show() fails while no icon is up. The shell reports clicks to the hidden window, where
 * procedure() finds the object and handle() opens the menu or runs the notice's action. Those
 * callbacks therefore run on the thread that called build().
 */
#include "platform/windows/tray_notify_icon.h"

#include "platform/windows/wide_text.h"

#include <cwchar>
#include <shellapi.h>

namespace voxlet::platform {

namespace {

constexpr UINT icon_id = 1;
constexpr const char* not_made = "Could not create the tray icon.";

// The shell knows the icon by this pair of window and id, so adding, changing and deleting must
// all use the same one.
NOTIFYICONDATAW icon_data(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = icon_id;
    return data;
}

} // namespace

NotifyIconTray::NotifyIconTray(HICON icon) : m_icon(icon) {}

Result<std::unique_ptr<NotifyIconTray>> NotifyIconTray::create(HICON icon) {
    if (icon == nullptr) {
        return fail("The application icon is missing.");
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<NotifyIconTray>(new NotifyIconTray(icon));
}

NotifyIconTray::~NotifyIconTray() {
    // The window's handle names the icon, so the icon goes here, before the members and their
    // window are destroyed.
    if (m_shown) {
        auto data = icon_data(m_window.get());
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
}

Status NotifyIconTray::build(const std::string& tooltip, const std::vector<TrayItem>& items,
                             std::function<void(const std::string& id)> on_item) {
    const auto wide_tooltip = to_wide(tooltip);
    // A tray is built once; a second call fails and leaves the first icon alone.
    if (!wide_tooltip || m_window) {
        return fail(not_made);
    }
    MenuOwner menu(CreatePopupMenu());
    if (!menu) {
        return fail(not_made);
    }
    for (std::size_t index = 0; index < items.size(); ++index) {
        const auto text = to_wide(items[index].text);
        // Command ids start at 1: TrackPopupMenuEx answers 0 for a menu closed without a choice.
        if (!text || AppendMenuW(menu.get(), MF_STRING, index + 1, text->c_str()) == FALSE) {
            return fail(not_made);
        }
    }
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW description{};
    description.cbSize = sizeof(description);
    description.lpfnWndProc = &procedure;
    description.hInstance = instance;
    description.lpszClassName = window_class;
    if (RegisterClassExW(&description) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return fail(not_made);
    }
    // A hidden top-level window, not a message-only one: only top-level windows hear that the
    // taskbar was made again.
    WindowOwner window(CreateWindowExW(0, window_class, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                       instance, nullptr));
    if (!window) {
        return fail(not_made);
    }
    SetWindowLongPtrW(window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // add_icon() reads these members, so they are set before it runs.
    m_tooltip = *wide_tooltip;
    m_items = items;
    m_on_item = std::move(on_item);
    m_menu = std::move(menu);
    m_window = std::move(window);
    m_taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    // Dropping the window again lets a later build() pass the check at its top.
    if (!add_icon()) {
        m_window.reset();
        m_menu.reset();
        return fail(not_made);
    }
    return {};
}

// Also runs after a taskbar restart, so all it needs is kept in members.
bool NotifyIconTray::add_icon() {
    auto data = icon_data(m_window.get());
    data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = callback_message;
    data.hIcon = m_icon;
    // Copies at most one character less than the field holds; the zeroed structure supplies the
    // terminator when a long tooltip is cut.
    std::wcsncpy(data.szTip, m_tooltip.c_str(), std::size(data.szTip) - 1);
    if (Shell_NotifyIconW(NIM_ADD, &data) == FALSE) {
        return false;
    }
    // Each added icon needs its version set anew. Version 4 puts the event in the low word of
    // lparam, where handle() looks for it.
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
    m_shown = true;
    return true;
}

Status NotifyIconTray::show(const Notice& notice, std::function<void()> on_action) {
    const auto title = to_wide(notice.title);
    const auto body = to_wide(notice.body);
    if (!m_shown || !title || !body) {
        return fail("Could not show the notice.");
    }
    auto data = icon_data(m_window.get());
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO;
    std::wcsncpy(data.szInfoTitle, title->c_str(), std::size(data.szInfoTitle) - 1);
    std::wcsncpy(data.szInfo, body->c_str(), std::size(data.szInfo) - 1);
    if (Shell_NotifyIconW(NIM_MODIFY, &data) == FALSE) {
        return fail("Could not show the notice.");
    }
    // Stored only once the shell has taken the notice, so a failed one leaves the earlier action
    // in place.
    m_on_notice_action = std::move(on_action);
    return {};
}

void NotifyIconTray::open_menu() {
    POINT at{};
    GetCursorPos(&at);
    // The menu closes when the user clicks elsewhere only if its window is in the foreground.
    SetForegroundWindow(m_window.get());
    const auto chosen = static_cast<std::size_t>(
        TrackPopupMenuEx(m_menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y,
                         m_window.get(), nullptr));
    // An empty message after the menu makes it close properly, so that the next one does not
    // vanish as soon as it opens.
    PostMessageW(m_window.get(), WM_NULL, 0, 0);
    // Undoes the shift by one from build(): of three items, choice 2 is m_items[1], and 0 means
    // nothing was chosen.
    if (chosen >= 1 && chosen <= m_items.size() && m_on_item) {
        m_on_item(m_items[chosen - 1].id);
    }
}

LRESULT CALLBACK NotifyIconTray::procedure(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
    auto* self = reinterpret_cast<NotifyIconTray*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // True for messages sent while the window is still being created.
    if (self == nullptr) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
    return self->handle(message, wparam, lparam);
}

LRESULT NotifyIconTray::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == callback_message) {
        switch (LOWORD(lparam)) {
        case WM_CONTEXTMENU:
        case NIN_SELECT:
        case NIN_KEYSELECT:
            open_menu();
            break;
        case NIN_BALLOONUSERCLICK:
            if (m_on_notice_action) {
                m_on_notice_action();
            }
            break;
        default:
            break;
        }
        return 0;
    }
    // A new taskbar has lost the icon. m_shown is cleared first, so it stays false if adding
    // fails. The test for 0 matters because WM_NULL, which open_menu() posts, is 0 and would match
    // an id that failed to register.
    if (message == m_taskbar_created && m_taskbar_created != 0) {
        m_shown = false;
        add_icon();
        return 0;
    }
    return DefWindowProcW(m_window.get(), message, wparam, lparam);
}

} // namespace voxlet::platform
