#include "platform/linux/tray_appindicator.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <sys/mman.h>

// The icon search path GTK hands out is placed at the very end of a page that is followed by an
// inaccessible one, so a library that reads past the end of the list faults at once instead of
// now and then. Defined in the test program, these take the place of GTK's and GLib's own for
// every library in the process.
namespace {

char* guarded_region = nullptr;
std::size_t guarded_size = 0;

template <typename Function> Function next_definition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" void gtk_icon_theme_get_search_path(GtkIconTheme* theme, gchar*** path,
                                               gint* n_elements) {
    using Real = void (*)(GtkIconTheme*, gchar***, gint*);
    static const auto real = next_definition<Real>("gtk_icon_theme_get_search_path");
    gchar** list = nullptr;
    gint count = 0;
    real(theme, &list, &count);
    const std::size_t bytes = (static_cast<std::size_t>(count) + 1) * sizeof(gchar*);
    const std::size_t page = 4096;
    const std::size_t pages = (bytes + page - 1) / page + 1;
    auto* base = static_cast<char*>(
        mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base + (pages - 1) * page, page, PROT_NONE);
    auto** placed = reinterpret_cast<gchar**>(base + (pages - 1) * page - bytes);
    std::memcpy(placed, list, bytes);
    g_free(list);
    guarded_region = base;
    guarded_size = pages * page;
    if (path != nullptr) {
        *path = placed;
    }
    if (n_elements != nullptr) {
        *n_elements = count;
    }
}

extern "C" void g_strfreev(gchar** list) {
    using Real = void (*)(gchar**);
    static const auto real = next_definition<Real>("g_strfreev");
    auto* start = reinterpret_cast<char*>(list);
    if (guarded_region != nullptr && start >= guarded_region &&
        start < guarded_region + guarded_size) {
        for (gchar** entry = list; *entry != nullptr; ++entry) {
            g_free(*entry);
        }
        munmap(guarded_region, guarded_size);
        guarded_region = nullptr;
        return;
    }
    real(list);
}

namespace voxlet::platform {
namespace {

void run_main_loop_for(std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(5000);
    }
}

// Without a notification area the indicator falls back to a status icon after its watcher
// lookup fails; that fallback must not read past GTK's icon search path, whatever lies behind it.
TEST(AppIndicatorTray, FallsBackWithoutANotificationAreaAndRunsOn) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs an X display (scripts/peers/with-xvfb)";
    voxlet::testing::TempFolder folder;
    std::vector<std::string> clicked;
    {
        auto tray = AppIndicatorTray::create("com.voxlet.desktop", folder.path() / "icons");
        ASSERT_TRUE(tray) << tray.error().text();
        EXPECT_TRUE(std::filesystem::exists(folder.path() / "icons" / "com.voxlet.desktop.png"));
        ASSERT_TRUE((*tray)->build("Voxlet", {{"show", "Open Voxlet"}, {"quit", "Quit"}},
                                   [&](const std::string& id) { clicked.push_back(id); }));
        EXPECT_FALSE((*tray)->build("Voxlet", {}, nullptr)) << "built once only";
        run_main_loop_for(std::chrono::milliseconds(2000));
    }
    // The tray is gone and nothing it handed out is used any more.
    run_main_loop_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(clicked.empty());
}

} // namespace
} // namespace voxlet::platform
