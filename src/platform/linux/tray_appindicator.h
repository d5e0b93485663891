#pragma once

#include "platform/linux/gobject_ptr.h"
#include "platform/tray.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <memory>

namespace voxlet::platform {

// The notification-area icon as a StatusNotifierItem (libayatana-appindicator). Without a
// notification area the indicator stays invisible and the program runs on.
class AppIndicatorTray final : public Tray {
public:
    // Writes the icon the notification area reads into `icon_folder`.
    static Result<std::unique_ptr<AppIndicatorTray>> create(std::string id,
                                                            std::filesystem::path icon_folder);
    ~AppIndicatorTray() override;
    AppIndicatorTray(const AppIndicatorTray&) = delete;
    AppIndicatorTray& operator=(const AppIndicatorTray&) = delete;

    // Builds the menu and the indicator; nothing is shown unless all of it was made.
    Status build(const std::string& tooltip, const std::vector<TrayItem>& items,
                 std::function<void(const std::string& id)> on_item) override;

    // The folder for the tray icon: the per-user runtime folder of the program.
    static std::filesystem::path default_icon_folder();

private:
    // What one menu item's "activate" handler needs; owned by the tray, which outlives the menu.
    struct ItemBinding {
        AppIndicatorTray* tray;
        std::string id;
    };

    AppIndicatorTray(std::string id, std::filesystem::path icon_folder, std::string icon_name);

    std::string m_id;
    std::filesystem::path m_icon_folder;
    std::string m_icon_name;
    std::string m_title;
    std::function<void(const std::string& id)> m_on_item;
    std::vector<std::unique_ptr<ItemBinding>> m_bindings;
    // Declared after the bindings so the widgets that point at them go first.
    GObjectPtr<GtkWidget> m_menu;
    GObjectPtr<AppIndicator> m_indicator;
};

} // namespace voxlet::platform
