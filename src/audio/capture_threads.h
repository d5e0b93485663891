#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace voxlet::audio {

// The threads of capture runs. A run's thread uses the audio system, the cue player and its queue,
// so the owner joins every run before any of those goes away, instead of leaving a detached thread
// behind at exit.
class CaptureThreads {
public:
    CaptureThreads() = default;
    ~CaptureThreads();
    CaptureThreads(const CaptureThreads&) = delete;
    CaptureThreads& operator=(const CaptureThreads&) = delete;

    // Runs `run` on a new thread; threads of runs that have ended are joined on the way.
    void start(std::function<void()> run);

    // Waits until every run started so far has ended. A run ends soon after its stop flag is set.
    void join_all();

private:
    struct Run {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::mutex m_mutex;
    std::vector<Run> m_runs;
};

} // namespace voxlet::audio
