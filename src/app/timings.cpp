#include "app/timings.h"

#include "app/app_config.h"

#include <cstdlib>
#include <string>

namespace voxlet::app {

Timings Timings::from_environment() {
    Timings timings;
    // Only development builds can be hurried; a released program keeps its real limits.
    const char* shrink = development_build() ? std::getenv("VOXLET_TEST_TIMINGS") : nullptr;
    if (shrink == nullptr || std::string(shrink) != "short") {
        return timings;
    }
    // Long waits that would make end-to-end tests take minutes; the short ones stay as they are so
    // the audio path keeps its real pace.
    timings.result_deadline = 8s;
    timings.sign_in_limit = 30s;
    timings.account_refresh = 5s;
    return timings;
}

} // namespace voxlet::app
