#include "platform/linux/tray_appindicator.h"

#include "platform/linux/icons_gtk.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

namespace voxlet::platform {

struct AppIndicatorTray::Menu {
    GtkWidget* widget = nullptr;
    std::function<void(const std::string&)> on_item;
    std::vector<std::unique_ptr<std::string>> ids;
};

AppIndicatorTray::AppIndicatorTray(std::string id, std::filesystem::path icon_folder)
    : m_id(std::move(id)), m_icon_folder(std::move(icon_folder)) {}

AppIndicatorTray::~AppIndicatorTray() {
    if (m_indicator != nullptr) {
        g_object_unref(m_indicator);
    }
    if (m_menu && m_menu->widget != nullptr) {
        g_object_unref(m_menu->widget);
    }
}

std::filesystem::path AppIndicatorTray::default_icon_folder() {
    return std::filesystem::path(g_get_user_runtime_dir()) / "com.voxlet.desktop";
}

Status AppIndicatorTray::build(const std::string& tooltip, const std::vector<TrayItem>& items,
                               std::function<void(const std::string& id)> on_item) {
    auto icon = write_tray_icon(m_icon_folder, m_id);
    if (!icon) {
        return icon.error();
    }

    auto menu = std::make_unique<Menu>();
    menu->on_item = std::move(on_item);
    menu->widget = gtk_menu_new();
    if (menu->widget == nullptr) {
        return fail("Voxlet could not create its tray menu.");
    }
    g_object_ref_sink(menu->widget);
    for (const auto& item : items) {
        GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
        if (entry == nullptr) {
            return fail("Voxlet could not create its tray menu.");
        }
        menu->ids.push_back(std::make_unique<std::string>(item.id));
        g_object_set_data(G_OBJECT(entry), "voxlet-menu", menu.get());
        g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem* activated, gpointer id) {
                             auto* owner = static_cast<Menu*>(
                                 g_object_get_data(G_OBJECT(activated), "voxlet-menu"));
                             owner->on_item(*static_cast<std::string*>(id));
                         }),
                         menu->ids.back().get());
        gtk_menu_shell_append(GTK_MENU_SHELL(menu->widget), entry);
    }
    gtk_widget_show_all(menu->widget);

    const std::string icon_name = icon->stem().string();
    AppIndicator* indicator = app_indicator_new(m_id.c_str(), icon_name.c_str(),
                                                APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (indicator == nullptr) {
        return fail("Voxlet could not create its tray icon.");
    }
    app_indicator_set_icon_theme_path(indicator, m_icon_folder.c_str());
    app_indicator_set_icon_full(indicator, icon_name.c_str(), tooltip.c_str());
    app_indicator_set_title(indicator, tooltip.c_str());
    app_indicator_set_menu(indicator, GTK_MENU(menu->widget));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);

    m_indicator = indicator;
    m_menu = std::move(menu);
    return {};
}

} // namespace voxlet::platform
