/*
 * Works out where the overlay sits on a monitor and hides it after a delay if nothing newer has
 * arrived.
 */
#include "app/overlay.h"

#include "app/app.h"

#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

namespace voxlet::app {

OverlayPlacement overlay_placement(const platform::Monitor& monitor, bool expanded) {
    const double f = monitor.scale;
    const auto size = expanded ? overlay_expanded : overlay_compact;
    const int width = static_cast<int>(std::lround(size.width * f));
    const int height = static_cast<int>(std::lround(size.height * f));
    const int margin = static_cast<int>(std::lround(overlay_margin * f));
    // With a work area 1920 wide and a scaled width of 400, x is monitor.x + 760; an overlay wider
    // than the area starts at its left edge.
    return OverlayPlacement{
        .x = monitor.x + std::max(0, monitor.width - width) / 2,
        .y = monitor.y + std::max(0, monitor.height - height - margin),
    };
}

void schedule_overlay_hide(App& app, const std::atomic<std::uint64_t>& latest,
                           std::uint64_t sequence) {
    // The handler shares ownership of the timer, since destroying it would cancel the wait.
    auto timer =
        std::make_shared<boost::asio::steady_timer>(app.executor(), app.timings().overlay_hide);
    timer->async_wait([&app, &latest, timer, sequence](const boost::system::error_code& error) {
        if (error) {
            return;
        }
        app.shell().post_to_ui([&app, &latest, sequence] {
            // Compared only here, so a snapshot stored while this call was queued still keeps the
            // overlay up.
            if (latest.load() == sequence) {
                (void)app.shell().hide(overlay_window);
            }
        });
    });
}

} // namespace voxlet::app
