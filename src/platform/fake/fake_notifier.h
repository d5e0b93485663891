/*
 * Keeps every notice in order but only the newest action, so a test can read what was shown and
 * then play the click.
 */
#pragma once

#include "platform/notifier.h"

#include <mutex>
#include <vector>

namespace voxlet::platform {

// Records the notices shown; `choose_action` plays the person who clicks the latest one.
class FakeNotifier final : public Notifier {
public:
    Status show(const Notice& notice, std::function<void()> on_action) override {
        std::lock_guard lock(m_mutex);
        m_shown.push_back(notice);
        // Replaces the earlier action even when the new one is empty; choose_action() then does
        // nothing.
        m_on_action = std::move(on_action);
        return {};
    }
    std::vector<Notice> shown() const {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }
    void choose_action() {
        std::function<void()> action;
        {
            std::lock_guard lock(m_mutex);
            action = m_on_action;
        }
        // Called without the lock, so the action may itself show another notice.
        if (action) {
            action();
        }
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Notice> m_shown;
    std::function<void()> m_on_action;
};

} // namespace voxlet::platform
