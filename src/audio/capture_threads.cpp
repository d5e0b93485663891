/*
 * Gives each run its own thread and joins it later, either when a new start finds its `ended` flag
 * set or when all runs are joined at destruction.
 */
#include "audio/capture_threads.h"

#include <algorithm>

namespace voxlet::audio {

CaptureThreads::~CaptureThreads() {
    join_all();
}

void CaptureThreads::start(std::function<void()> run) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([run = std::move(run), ended] {
        run();
        ended->store(true);
    });
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_runs, [](Run& finished) {
        if (!finished.ended->load()) {
            return false;
        }
        finished.thread.join();
        return true;
    });
    m_runs.push_back(Run{std::move(thread), std::move(ended)});
}

void CaptureThreads::join_all() {
    std::vector<Run> runs;
    {
        const std::lock_guard lock(m_mutex);
        // Taken out under the lock but joined without it; a run started meanwhile is not waited
        // for.
        runs.swap(m_runs);
    }
    for (auto& run : runs) {
        run.thread.join();
    }
}

} // namespace voxlet::audio
