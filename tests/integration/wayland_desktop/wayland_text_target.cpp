// A native Wayland window to type into, for the tests: one text view that writes its whole text
// to FILE after every change, and prints "focused" on stdout each time it gets the keyboard focus.
//
//   voxlet_wayland_text_target FILE
#include <gtk/gtk.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string g_path;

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

gboolean report_focus(GtkWidget*, GdkEvent*, gpointer) {
    std::printf("focused\n");
    std::fflush(stdout);
    return FALSE;
}

} // namespace

int main(int argc, char** argv) {
    gdk_set_allowed_backends("wayland");
    if (gtk_init_check(&argc, &argv) == FALSE || argc != 2) {
        std::fprintf(stderr, "usage: voxlet_wayland_text_target FILE (on a Wayland display)\n");
        return 2;
    }
    g_path = argv[1];
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Voxlet Wayland test target");
    GtkWidget* view = gtk_text_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    write_text(buffer, nullptr);
    g_signal_connect(buffer, "changed", G_CALLBACK(write_text), nullptr);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(report_focus), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(view);
    gtk_main();
    return 0;
}
