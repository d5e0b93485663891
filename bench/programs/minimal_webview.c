/* The reference for the start-up and memory figures: the least a WebKitGTK 4.1 program does to
 * show one window with a static page. It prints the page's first contentful paint as Unix time in
 * milliseconds ("first-contentful-paint 1765712345678.123") and then stays open until it is
 * stopped, so its memory can be read.
 *
 *   voxlet_minimal_webview [--lean]
 *
 * --lean turns off what a page of text does not need: hardware acceleration, media, WebGL,
 * WebAudio and the page cache. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char page[] =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Reference</title>"
    "<style>body{font-family:sans-serif;margin:24px;background:#fff;color:#222}</style></head>"
    "<body><h1>Reference page</h1><p>A static page with a heading and a paragraph.</p></body>"
    "</html>";

static const char first_paint_script[] =
    "(() => { const paint = performance.getEntriesByType('paint')"
    ".find((entry) => entry.name === 'first-contentful-paint');"
    " return paint ? performance.timeOrigin + paint.startTime : 0; })()";

static void ask_for_first_paint(WebKitWebView* view);

static gboolean ask_again(gpointer view) {
    ask_for_first_paint(WEBKIT_WEB_VIEW(view));
    return G_SOURCE_REMOVE;
}

static void on_first_paint(GObject* source, GAsyncResult* result, gpointer unused) {
    (void)unused;
    WebKitWebView* view = WEBKIT_WEB_VIEW(source);
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, NULL);
    const double painted = value != NULL ? jsc_value_to_double(value) : 0.0;
    if (value != NULL) {
        g_object_unref(value);
    }
    if (painted > 0.0) {
        printf("first-contentful-paint %.3f\n", painted);
        fflush(stdout);
    } else {
        g_timeout_add(5, ask_again, view);
    }
}

static void ask_for_first_paint(WebKitWebView* view) {
    webkit_web_view_evaluate_javascript(view, first_paint_script, -1, NULL, NULL, NULL,
                                        on_first_paint, NULL);
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer unused) {
    (void)unused;
    if (event == WEBKIT_LOAD_FINISHED) {
        ask_for_first_paint(view);
    }
}

int main(int argc, char** argv) {
    const gboolean lean = argc > 1 && strcmp(argv[1], "--lean") == 0;
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Reference");
    gtk_window_set_role(GTK_WINDOW(window), "reference");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    if (lean) {
        WebKitSettings* settings = webkit_web_view_get_settings(view);
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_settings_set_enable_media(settings, FALSE);
        webkit_settings_set_enable_webgl(settings, FALSE);
        webkit_settings_set_enable_webaudio(settings, FALSE);
        webkit_settings_set_enable_page_cache(settings, FALSE);
    }
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    webkit_web_view_load_html(view, page, "https://reference.invalid/");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
