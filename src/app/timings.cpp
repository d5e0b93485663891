#include "app/timings.h"

#include <cstdlib>
#include <string>

namespace voxlet::app {

Timings Timings::from_environment() {
    Timings timings;
    const char* shrink = std::getenv("VOXLET_TEST_TIMINGS");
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
