#include "platform/linux/icons_gtk.h"

#include "platform/linux/embedded_files.h"
#include "platform/linux/web_assets.h"

#include <gtk/gtk.h>

#include <fstream>

namespace voxlet::platform {

namespace {

GdkPixbuf* load_pixbuf(const std::string& png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) {
        return nullptr;
    }
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                                nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf != nullptr) {
            g_object_ref(pixbuf);
        }
    }
    g_object_unref(loader);
    return pixbuf;
}

} // namespace

Status install_default_window_icon() {
    GList* icons = nullptr;
    for (const auto& file : embedded_icons()) {
        auto png = decompress(file);
        if (!png) {
            continue;
        }
        if (GdkPixbuf* pixbuf = load_pixbuf(*png)) {
            icons = g_list_append(icons, pixbuf);
        }
    }
    if (icons == nullptr) {
        return fail("Voxlet could not load its icon.");
    }
    gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);
    return {};
}

Result<std::filesystem::path> write_tray_icon(const std::filesystem::path& folder,
                                              const std::string& name) {
    const EmbeddedFile* source = nullptr;
    for (const auto& file : embedded_icons()) {
        if (file.path == "/128x128.png") {
            source = &file;
        }
    }
    const auto png = source != nullptr ? decompress(*source) : std::nullopt;
    if (!png) {
        return fail("Voxlet could not load its icon.");
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    const auto path = folder / (name + ".png");
    const auto scratch = folder / (name + ".png.tmp");
    {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out.write(png->data(), static_cast<std::streamsize>(png->size()));
        if (!out) {
            return fail("Voxlet could not write its tray icon.");
        }
    }
    std::filesystem::rename(scratch, path, error);
    if (error) {
        return fail("Voxlet could not write its tray icon.");
    }
    return path;
}

} // namespace voxlet::platform
