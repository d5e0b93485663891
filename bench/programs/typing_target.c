/* A window to type into for the latency figures: one text view that prints, after every change,
 * the Unix time in milliseconds and the whole text ("1765712345678.123 hello"); it prints its X
 * window id first, once it is on screen ("window 12345").
 *
 *   voxlet_typing_target */
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdio.h>

static void on_changed(GtkTextBuffer* buffer, gpointer unused) {
    (void)unused;
    const double now = (double)g_get_real_time() / 1000.0;
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    for (gchar* c = text; *c != '\0'; ++c) {
        if (*c == '\n') {
            *c = ' ';
        }
    }
    printf("%.3f %s\n", now, text);
    fflush(stdout);
    g_free(text);
}

static gboolean on_map(GtkWidget* mapped, GdkEvent* event, gpointer unused) {
    (void)event;
    (void)unused;
    printf("window %lu\n", (unsigned long)gdk_x11_window_get_xid(gtk_widget_get_window(mapped)));
    fflush(stdout);
    return FALSE;
}

int main(int argc, char** argv) {
    gdk_set_allowed_backends("x11");
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Typing target");
    gtk_window_set_role(GTK_WINDOW(window), "typing-target");
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 200);
    GtkWidget* view = gtk_text_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), "changed",
                     G_CALLBACK(on_changed), NULL);
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(view);
    gtk_main();
    return 0;
}
