#pragma once

#include "platform/tray.h"

#include <filesystem>
#include <memory>

namespace voxlet::platform {

// The notification-area icon as a StatusNotifierItem (libayatana-appindicator). Without a
// notification area the indicator stays invisible and the program runs on.
class AppIndicatorTray final : public Tray {
public:
    // `icon_folder` receives the icon file the notification area reads.
    AppIndicatorTray(std::string id, std::filesystem::path icon_folder);
    ~AppIndicatorTray() override;
    AppIndicatorTray(const AppIndicatorTray&) = delete;
    AppIndicatorTray& operator=(const AppIndicatorTray&) = delete;

    Status build(const std::string& tooltip, const std::vector<TrayItem>& items,
                 std::function<void(const std::string& id)> on_item) override;

    // The folder for the tray icon: the per-user runtime folder of the program.
    static std::filesystem::path default_icon_folder();

private:
    struct Menu;

    std::string m_id;
    std::filesystem::path m_icon_folder;
    std::unique_ptr<Menu> m_menu;
    void* m_indicator = nullptr;
};

} // namespace voxlet::platform
