#include "platform/linux/tray_appindicator.h"

#include "base/c_handle.h"
#include "platform/linux/icons_gtk.h"

namespace voxlet::platform {

namespace {

// Where no notification area speaks StatusNotifierItem (a bare X session, an XEmbed-only panel)
// the indicator falls back to a GtkStatusIcon. That fallback looks for the indicator's icon folder
// in GTK's icon search path with a loop that, when the folder is not there, goes on reading past
// the end of the path list (libayatana-appindicator's status_icon_changes: `i < n_elements ||
// path[i] == NULL`) and crashes whenever the memory behind the list is zeros up to an unmapped
// page. With the folder already on the path the loop stops at it.
void put_on_icon_search_path(const std::filesystem::path& folder) {
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    if (theme == nullptr) {
        return;
    }
    gchar** paths = nullptr;
    gint count = 0;
    gtk_icon_theme_get_search_path(theme, &paths, &count);
    const base::CHandle<gchar*, &g_strfreev> owned(paths);
    for (gint i = 0; i < count; ++i) {
        if (paths[i] != nullptr && folder == paths[i]) {
            return;
        }
    }
    gtk_icon_theme_append_search_path(theme, folder.c_str());
}

} // namespace

AppIndicatorTray::AppIndicatorTray(std::string id, std::filesystem::path icon_folder,
                                   std::string icon_name)
    : m_id(std::move(id)), m_icon_folder(std::move(icon_folder)),
      m_icon_name(std::move(icon_name)) {}

AppIndicatorTray::~AppIndicatorTray() {
    if (m_indicator) {
        // Leaves the notification area before the menu and its handlers go away.
        app_indicator_set_status(m_indicator.get(), APP_INDICATOR_STATUS_PASSIVE);
    }
    m_indicator.reset();
    if (m_menu) {
        gtk_widget_destroy(m_menu.get());
    }
    m_menu.reset();
}

std::filesystem::path AppIndicatorTray::default_icon_folder() {
    return std::filesystem::path(g_get_user_runtime_dir()) / "com.voxlet.desktop";
}

Result<std::unique_ptr<AppIndicatorTray>>
AppIndicatorTray::create(std::string id, std::filesystem::path icon_folder) {
    auto icon = write_tray_icon(icon_folder, id);
    if (!icon) {
        return icon.error();
    }
    return std::unique_ptr<AppIndicatorTray>(
        new AppIndicatorTray(std::move(id), std::move(icon_folder), icon->stem().string()));
}

Status AppIndicatorTray::build(const std::string& tooltip, const std::vector<TrayItem>& items,
                               std::function<void(const std::string& id)> on_item) {
    if (m_indicator) {
        return fail("Voxlet could not create its tray icon.");
    }
    auto menu = adopt_floating(gtk_menu_new());
    if (!menu) {
        return fail("Voxlet could not create its tray menu.");
    }
    std::vector<std::unique_ptr<ItemBinding>> bindings;
    for (const auto& item : items) {
        GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
        if (entry == nullptr) {
            return fail("Voxlet could not create its tray menu.");
        }
        bindings.push_back(std::make_unique<ItemBinding>(ItemBinding{this, item.id}));
        g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                             const auto* binding = static_cast<ItemBinding*>(data);
                             if (binding->tray->m_on_item) {
                                 binding->tray->m_on_item(binding->id);
                             }
                         }),
                         bindings.back().get());
        gtk_menu_shell_append(GTK_MENU_SHELL(menu.get()), entry);
    }
    gtk_widget_show_all(menu.get());

    put_on_icon_search_path(m_icon_folder);

    // Every string handed to the indicator lives in this object, which outlives it.
    m_title = tooltip;
    GObjectPtr<AppIndicator> indicator(app_indicator_new_with_path(
        m_id.c_str(), m_icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
        m_icon_folder.c_str()));
    if (!indicator) {
        return fail("Voxlet could not create its tray icon.");
    }
    app_indicator_set_icon_full(indicator.get(), m_icon_name.c_str(), m_title.c_str());
    app_indicator_set_title(indicator.get(), m_title.c_str());
    app_indicator_set_menu(indicator.get(), GTK_MENU(menu.get()));

    m_on_item = std::move(on_item);
    m_bindings = std::move(bindings);
    m_menu = std::move(menu);
    m_indicator = std::move(indicator);
    app_indicator_set_status(m_indicator.get(), APP_INDICATOR_STATUS_ACTIVE);
    return {};
}

} // namespace voxlet::platform
