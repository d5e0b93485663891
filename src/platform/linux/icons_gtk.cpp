/*
 * Turns the program's embedded, compressed PNG icons into forms the desktop can use. For windows,
 * each icon is unpacked and decoded in memory, and the resulting set goes to GTK as the default.
 * For the tray, one icon is unpacked and its PNG bytes are written to disk undecoded. Neither path
 * keeps state between calls.
 */
#include "platform/linux/icons_gtk.h"

#include "platform/linux/gobject_ptr.h"
#include "platform/web/embedded_files.h"
#include "platform/web/web_assets.h"

#include <gtk/gtk.h>

#include <fstream>
#include <vector>

namespace voxlet::platform {

namespace {

GObjectPtr<GdkPixbuf> load_pixbuf(const std::string& png) {
    const GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) {
        return nullptr;
    }
    // Closing tells the loader that no more data follows, so a truncated PNG fails here instead of
    // yielding a partial image.
    if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png.data()),
                                 png.size(), nullptr) ||
        !gdk_pixbuf_loader_close(loader.get(), nullptr)) {
        return nullptr;
    }
    // The loader keeps its own reference; the caller gets one of its own.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    return GObjectPtr<GdkPixbuf>(pixbuf != nullptr ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr);
}

} // namespace

Status install_default_window_icon() {
    std::vector<GObjectPtr<GdkPixbuf>> pixbufs;
    for (const auto& file : embedded_icons()) {
        // An icon that does not unpack or decode is skipped; the call fails only when none is
        // left.
        if (auto png = decompress(file)) {
            if (auto pixbuf = load_pixbuf(*png)) {
                pixbufs.push_back(std::move(pixbuf));
            }
        }
    }
    if (pixbufs.empty()) {
        return fail("Voxlet could not load its icon.");
    }
    // GTK copies the list and takes its own references to the icons.
    GList* icons = nullptr;
    // Prepending in reverse keeps the embedded order: A, B, C goes in as C, B, A and reads A, B,
    // C.
    for (auto it = pixbufs.rbegin(); it != pixbufs.rend(); ++it) {
        icons = g_list_prepend(icons, it->get());
    }
    gtk_window_set_default_icon_list(icons);
    g_list_free(icons);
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
    // A folder that cannot be created shows up below, when the scratch file does not open.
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
    // The stream is closed by now, and both names share a folder, so the rename replaces an
    // earlier icon in one step.
    std::filesystem::rename(scratch, path, error);
    if (error) {
        return fail("Voxlet could not write its tray icon.");
    }
    return path;
}

} // namespace voxlet::platform
