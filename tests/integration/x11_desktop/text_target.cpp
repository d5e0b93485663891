// A window to type into, for the tests: one text view that writes its whole text to FILE after
// every change, and prints its X window id on stdout once it is on screen. With KEYMAP_DELAY_MS,
// it takes that long over every keymap change before it handles its next event, as a busy
// program does; keys sent meanwhile are looked up only afterwards.
//
//   voxlet_text_target FILE [KEYMAP_DELAY_MS]
#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gdk/gdkx.h>
#include <string>

namespace {

std::string g_path;
guint g_keymap_delay_ms = 0;

GdkFilterReturn delay_keymap_changes(GdkXEvent* raw, GdkEvent*, gpointer) {
    // One core notification comes with every change of the keymap (and a few of the keyboard
    // extension's with it).
    if (static_cast<const XEvent*>(raw)->type == MappingNotify) {
        g_usleep(static_cast<gulong>(g_keymap_delay_ms) * 1000);
    }
    return GDK_FILTER_CONTINUE;
}

void write_text(GtkTextBuffer* buffer, gpointer) {
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    const std::string partial = g_path + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
    }
    g_free(text);
    std::filesystem::rename(partial, g_path); // readers never see half a text
}

} // namespace

int main(int argc, char** argv) {
    gdk_set_allowed_backends("x11");
    gtk_init(&argc, &argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: voxlet_text_target FILE [KEYMAP_DELAY_MS]\n");
        return 2;
    }
    g_path = argv[1];
    g_keymap_delay_ms = argc == 3 ? static_cast<guint>(std::stoul(argv[2])) : 0;
    if (g_keymap_delay_ms > 0) {
        gdk_window_add_filter(nullptr, delay_keymap_changes, nullptr);
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Voxlet test target");
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    GtkWidget* view = gtk_text_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    write_text(buffer, nullptr);
    g_signal_connect(buffer, "changed", G_CALLBACK(write_text), nullptr);
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget* mapped, GdkEvent*, gpointer) {
                         std::printf("%lu\n", static_cast<unsigned long>(gdk_x11_window_get_xid(
                                                  gtk_widget_get_window(mapped))));
                         std::fflush(stdout);
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(view);
    gtk_main();
    return 0;
}
