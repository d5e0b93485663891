#pragma once

#include "platform/notifier.h"
#include "platform/tray.h"
#include "platform/windows/win32_handles.h"

#include <memory>

namespace voxlet::platform {

// The notification-area icon through Shell_NotifyIconW, with a popup menu that opens on a click
// of either button. A hidden window of its own takes the icon's messages on the user-interface
// thread and puts the icon back when the taskbar restarts. The icon also carries the program's
// notices, as its balloon: a newer notice replaces the older, and a click on it is the action
// (a balloon has no buttons, so the action's label is not shown).
class NotifyIconTray final : public Tray, public Notifier {
public:
    static constexpr UINT callback_message = WM_APP + 1;
    static constexpr const wchar_t* window_class = L"com.voxlet.desktop-tray";

    // `icon` is the application's window icon; there is no tray without one.
    static Result<std::unique_ptr<NotifyIconTray>> create(HICON icon);
    ~NotifyIconTray() override;
    NotifyIconTray(const NotifyIconTray&) = delete;
    NotifyIconTray& operator=(const NotifyIconTray&) = delete;

    // Builds the menu and the icon; nothing is shown unless all of it was made.
    Status build(const std::string& tooltip, const std::vector<TrayItem>& items,
                 std::function<void(const std::string& id)> on_item) override;

    // Needs the icon, so only after build().
    Status show(const Notice& notice, std::function<void()> on_action) override;

private:
    explicit NotifyIconTray(HICON icon);
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    bool add_icon();
    void open_menu();

    HICON m_icon;
    UINT m_taskbar_created = 0;
    std::wstring m_tooltip;
    std::vector<TrayItem> m_items;
    std::function<void(const std::string& id)> m_on_item;
    std::function<void()> m_on_notice_action;
    MenuOwner m_menu;
    WindowOwner m_window;
    bool m_shown = false;
};

} // namespace voxlet::platform
