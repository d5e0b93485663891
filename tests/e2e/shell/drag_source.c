/* A window at the top left of the screen that offers one address for dragging, as a browser's
 * address bar or a file manager would: drag_source URI. */
#include <gtk/gtk.h>

/* Points into argv, which lasts as long as main. The handler reads it from here because it is
   connected with NULL as its user data. */
static const char* offered_uri;

static void on_drag_data_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data,
                             guint info, guint time, gpointer user_data) {
    (void)widget;
    (void)context;
    (void)info;
    (void)time;
    (void)user_data;
    gchar* uris[] = {(gchar*)offered_uri, NULL};
    /* Setting URIs fails when the drop target asked for a plain text type, so the same address is
       then handed over as text. */
    if (!gtk_selection_data_set_uris(data, uris)) {
        gtk_selection_data_set_text(data, offered_uri, -1);
    }
}

int main(int argc, char** argv) {
    /* GTK removes the options it recognises from argv, so the count below sees only the program's
       own argument. */
    gtk_init(&argc, &argv);
    if (argc != 2) {
        g_printerr("usage: drag_source URI\n");
        return 2;
    }
    offered_uri = argv[1];
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_role(GTK_WINDOW(window), "drag-source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(area), gtk_label_new(offered_uri));
    gtk_container_add(GTK_CONTAINER(window), area);
    /* Starts with an empty target list; the two calls below fill it with the URI and text types
       that the handler can serve. */
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, NULL, 0, GDK_ACTION_COPY | GDK_ACTION_LINK);
    gtk_drag_source_add_uri_targets(area);
    gtk_drag_source_add_text_targets(area);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_drag_data_get), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
