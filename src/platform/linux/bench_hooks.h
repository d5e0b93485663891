#pragma once

// The moments bench/run times, printed on stderr as Unix time in milliseconds by builds made with
// VOXLET_BENCH_HOOKS (the `bench` preset). Every other build compiles them to nothing.

#include <string_view>

typedef struct _WebKitWebView WebKitWebView; // NOLINT(modernize-use-using): WebKit's own C name

namespace voxlet::platform::bench {

#if defined(VOXLET_BENCH_HOOKS)
// Once the view's page has painted content: "voxlet-bench: first-contentful-paint MS".
void report_first_paint(WebKitWebView* view);
// Once a hidden window that was just shown has painted its page: "voxlet-bench: shown-LABEL MS".
void report_shown(WebKitWebView* view, std::string_view label);
// The first audio a recording stream delivered: "voxlet-bench: first-sample MS".
void report_first_sample();
#else
inline void report_first_paint(WebKitWebView* /*view*/) {}
inline void report_shown(WebKitWebView* /*view*/, std::string_view /*label*/) {}
inline void report_first_sample() {}
#endif

} // namespace voxlet::platform::bench
