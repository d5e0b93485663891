/*
 * Prints timing marks for a web view, and compiles to nothing unless the bench macro is set. First
 * paint is polled: a script asks the page, and a short timer asks again until there is an answer
 * or the deadline passes. The shown mark needs one question, since its script waits in the page
 * for the paint. Both hand their state to GLib as a raw pointer, and the callback takes ownership
 * back.
 */
#include "platform/linux/bench_hooks.h"

#if defined(VOXLET_BENCH_HOOKS)

#include "platform/linux/gobject_ptr.h"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <string>

namespace voxlet::platform::bench {

namespace {

// Adding timeOrigin turns the page-relative start time into Unix milliseconds, the scale now_ms
// uses. Zero means no paint yet.
constexpr const char* first_paint_script =
    "(() => { const paint = performance.getEntriesByType('paint')"
    ".find((entry) => entry.name === 'first-contentful-paint');"
    " return paint ? performance.timeOrigin + paint.startTime : 0; })()";

// The clock counts microseconds: 1,500,250 becomes 1500.25.
double now_ms() {
    return static_cast<double>(g_get_real_time()) / 1000.0;
}

// Answers once the page has drawn a frame since it was asked: the second animation frame starts
// only after the first one's paint.
constexpr const char* next_paint_script =
    "return await new Promise((painted) => requestAnimationFrame(() =>"
    " requestAnimationFrame(() => painted(performance.timeOrigin + performance.now()))));";

void report(const char* moment, double at_ms) {
    std::fprintf(stderr, "voxlet-bench: %s %.3f\n", moment, at_ms);
    std::fflush(stderr);
}

// A hidden window never paints: the asking ends ten seconds after the page loaded.
constexpr gint64 first_paint_limit_us = 10'000'000;

struct FirstPaintWatch {
    GObjectPtr<WebKitWebView> view;
    // Measured on the monotonic clock, so a change of the system time cannot shorten or stretch
    // the asking.
    gint64 deadline_us;
};

void ask_for_first_paint(std::unique_ptr<FirstPaintWatch> watch) {
    // Read before the call, because watch.release() in the same argument list could otherwise
    // empty the pointer first.
    auto* view = watch->view.get();
    webkit_web_view_evaluate_javascript(
        view, first_paint_script, -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<FirstPaintWatch> asked(static_cast<FirstPaintWatch*>(data));
            const GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(
                WEBKIT_WEB_VIEW(source), result, nullptr));
            // A failed script counts as not painted and is retried like a zero.
            const double painted = value ? jsc_value_to_double(value.get()) : 0.0;
            if (painted > 0.0) {
                report("first-contentful-paint", painted);
                return;
            }
            // Checked only after an answer without a paint, so a paint found late is still
            // reported.
            if (g_get_monotonic_time() > asked->deadline_us) {
                return;
            }
            // The page has loaded but not painted yet: ask again shortly.
            g_timeout_add(
                5,
                [](gpointer again) -> gboolean {
                    ask_for_first_paint(
                        std::unique_ptr<FirstPaintWatch>(static_cast<FirstPaintWatch*>(again)));
                    // Each timer fires once; the new question starts another if needed, so one
                    // watch never has two questions open.
                    return G_SOURCE_REMOVE;
                },
                asked.release());
        },
        watch.release());
}

} // namespace

void report_first_paint(WebKitWebView* view) {
    ask_for_first_paint(std::make_unique<FirstPaintWatch>(
        FirstPaintWatch{GObjectPtr<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref(view))),
                        g_get_monotonic_time() + first_paint_limit_us}));
}

void report_shown(WebKitWebView* view, std::string_view label) {
    auto moment = std::make_unique<std::string>("shown-" + std::string(label));
    webkit_web_view_call_async_javascript_function(
        view, next_paint_script, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<std::string> named(static_cast<std::string*>(data));
            const GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), result, nullptr));
            // A script that failed prints no line.
            if (value && jsc_value_is_number(value.get())) {
                report(named->c_str(), jsc_value_to_double(value.get()));
            }
        },
        moment.release());
}

void report_first_sample() {
    report("first-sample", now_ms());
}

} // namespace voxlet::platform::bench

#endif
