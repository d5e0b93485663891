#include "app/app.h"
#include "dictation/snapshot.h"
#include "dictation/start_dictation.h"

#include <boost/asio/post.hpp>

namespace voxlet::dictation {

void start_session(app::App& app, SessionStart start) {
    // The streaming session arrives with the service client; until then a dictation ends at once
    // with a sentence, and the active dictation is cleared so the next start works.
    boost::asio::post(app.executor(), [&app, active = start.active] {
        app.state().active_dictation.with([&](auto& current) {
            if (current == active) {
                current.reset();
            }
        });
        publish_snapshot(app, {{"phase", "error"},
                               {"message", "Dictation is not available in this build yet."}});
    });
}

} // namespace voxlet::dictation
