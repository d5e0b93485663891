#include "platform/windows/windows_facilities.h"

namespace voxlet::platform {

Result<std::unique_ptr<WindowsFacilities>> windows_facilities(HICON icon) {
    auto autostart = RunKeyAutostart::create();
    if (!autostart) {
        return autostart.error();
    }
    auto tray = NotifyIconTray::create(icon);
    if (!tray) {
        return tray.error();
    }
    return std::make_unique<WindowsFacilities>(std::move(*autostart), std::move(*tray));
}

HICON program_icon() {
    // An icon loaded from a resource belongs to the module; nothing releases it.
    return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
}

} // namespace voxlet::platform
