#include "platform/linux/bench_hooks.h"

#if defined(VOXLET_BENCH_HOOKS)

#include "platform/linux/gobject_ptr.h"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>

namespace voxlet::platform::bench {

namespace {

constexpr const char* first_paint_script =
    "(() => { const paint = performance.getEntriesByType('paint')"
    ".find((entry) => entry.name === 'first-contentful-paint');"
    " return paint ? performance.timeOrigin + paint.startTime : 0; })()";

double now_ms() {
    return static_cast<double>(g_get_real_time()) / 1000.0;
}

void report(const char* moment, double at_ms) {
    std::fprintf(stderr, "voxlet-bench: %s %.3f\n", moment, at_ms);
    std::fflush(stderr);
}

// A hidden window never paints: the asking ends after this many tries (ten seconds).
constexpr int first_paint_tries = 2000;

void ask_for_first_paint(WebKitWebView* view, int tries_left) {
    webkit_web_view_evaluate_javascript(
        view, first_paint_script, -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            const int left = GPOINTER_TO_INT(data);
            auto* asked = WEBKIT_WEB_VIEW(source);
            const GObjectPtr<JSCValue> value(
                webkit_web_view_evaluate_javascript_finish(asked, result, nullptr));
            const double painted = value ? jsc_value_to_double(value.get()) : 0.0;
            if (painted > 0.0) {
                report("first-contentful-paint", painted);
                return;
            }
            if (left <= 0) {
                return;
            }
            // The page has loaded but not painted yet: ask again shortly.
            struct Retry {
                GObjectPtr<WebKitWebView> view;
                int tries_left;
            };
            g_timeout_add(
                5,
                [](gpointer again) -> gboolean {
                    const std::unique_ptr<Retry> retry(static_cast<Retry*>(again));
                    ask_for_first_paint(retry->view.get(), retry->tries_left);
                    return G_SOURCE_REMOVE;
                },
                new Retry{GObjectPtr<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref(asked))),
                          left - 1});
        },
        GINT_TO_POINTER(tries_left));
}

} // namespace

void report_first_paint(WebKitWebView* view) {
    ask_for_first_paint(view, first_paint_tries);
}

void report_first_sample() {
    report("first-sample", now_ms());
}

} // namespace voxlet::platform::bench

#endif
