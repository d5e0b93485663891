/*
 * Keeps windows as plain records in a map, so a test can drive and inspect window code without a
 * desktop. Window changes go through edit, which finds the label, applies a small change under the
 * mutex and reports failure when the label is unknown or a test has switched failures on. Posted
 * tasks wait until run_ui drains them on the calling thread, while emitted events are stored for
 * reading back. A test sets up state and failures first, runs the code in question, then reads
 * copies of the results.
 */
#pragma once

#include "platform/shell.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace voxlet::platform {

// An in-memory shell: windows are records, events are collected, and work posted to the
// user-interface thread waits in a queue until the test runs it.
class FakeShell final : public Shell {
public:
    struct Window {
        bool visible = false;
        // Nothing but set_window turns this on; unminimize clears it.
        bool minimized = false;
        bool focused = false;
        bool focusable = true;
        bool click_through = false;
        std::string title;
        int width = 0;
        int height = 0;
        int x = 0;
        int y = 0;
        // Stays empty until a test supplies a record through set_window.
        std::optional<Monitor> monitor;
    };
    struct Event {
        std::string name;
        nlohmann::json payload;
    };

    // The overlay starts hidden and unfocusable, while main starts visible and focused. Fields
    // left out here keep the defaults declared in Window.
    FakeShell() {
        m_windows["main"] = Window{
            .visible = true, .focused = true, .title = "Voxlet", .width = 880, .height = 740};
        m_windows["overlay"] =
            Window{.focusable = false, .title = "Voxlet recording", .width = 360, .height = 76};
    }

    bool post_to_ui(std::function<void()> task) override {
        {
            std::lock_guard lock(m_mutex);
            m_ui_tasks.push_back(std::move(task));
        }
        // The lock has ended by now, so a woken waiter can take it at once.
        m_posted.notify_all();
        return true;
    }

    // Runs every queued user-interface task, including ones queued while running.
    void run_ui() {
        while (true) {
            std::function<void()> task;
            {
                std::lock_guard lock(m_mutex);
                if (m_ui_tasks.empty()) {
                    return;
                }
                // The task leaves the queue under the lock but runs outside it, so it may itself
                // call post_to_ui or emit without deadlocking. If it throws, it is already removed
                // and the later tasks stay queued for the next run.
                task = std::move(m_ui_tasks.front());
                m_ui_tasks.pop_front();
            }
            task();
        }
    }

    // Waits until a task is queued for the user-interface thread, then runs the queue; false when
    // nothing arrived within `limit`.
    bool run_ui_when_posted(std::chrono::milliseconds limit) {
        {
            std::unique_lock lock(m_mutex);
            // The predicate makes a task queued before the wait count too, and keeps a spurious
            // wakeup from ending the wait early.
            if (!m_posted.wait_for(lock, limit, [&] { return !m_ui_tasks.empty(); })) {
                return false;
            }
        }
        // run_ui locks the same mutex, so the lock held for waiting has to be gone first.
        run_ui();
        return true;
    }

    Status emit(std::string_view event, const nlohmann::json& payload) override {
        std::lock_guard lock(m_mutex);
        // This switch is checked before the throwing one, so with both set the caller gets a
        // failure and no exception. Either way the event is not recorded.
        if (m_fail_emit) {
            return fail("The event could not be sent.");
        }
        if (m_throw_on_emit && *m_throw_on_emit == event) {
            throw std::logic_error("emit bug: " + std::string(event));
        }
        m_events.push_back({std::string(event), payload});
        return {};
    }

    std::vector<Event> events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<Event> events_named(std::string_view name) {
        std::vector<Event> out;
        // Filters a copy taken by events(), which locks for itself; holding the mutex around this
        // loop would deadlock.
        for (auto& event : events()) {
            if (event.name == name) {
                out.push_back(event);
            }
        }
        return out;
    }
    void clear_events() {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

    bool has_window(std::string_view label) override { return find(label) != nullptr; }
    Status show(std::string_view label) override {
        return edit(label, [](Window& w) { w.visible = true; });
    }
    Status hide(std::string_view label) override {
        return edit(label, [](Window& w) { w.visible = false; });
    }
    Status unminimize(std::string_view label) override {
        return edit(label, [](Window& w) { w.minimized = false; });
    }
    Status focus(std::string_view label) override {
        // Focus is not taken from other windows: after focus("overlay") on a new shell, both main
        // and overlay report focus. The focusable flag is not consulted either.
        return edit(label, [](Window& w) { w.focused = true; });
    }
    Result<bool> is_focused(std::string_view label) override {
        std::lock_guard lock(m_mutex);
        const auto* window = find(label);
        if (window == nullptr) {
            return fail("No such window.");
        }
        return window->focused;
    }
    Result<bool> is_visible(std::string_view label) override {
        std::lock_guard lock(m_mutex);
        const auto* window = find(label);
        if (window == nullptr) {
            return fail("No such window.");
        }
        // A minimized window counts as not visible, so show alone is not enough for it; unminimize
        // must follow or come before.
        return window->visible && !window->minimized;
    }
    Status set_focusable(std::string_view label, bool focusable) override {
        return edit(label, [&](Window& w) { w.focusable = focusable; });
    }
    Status set_title(std::string_view label, std::string_view title) override {
        return edit(label, [&](Window& w) { w.title = std::string(title); });
    }
    Status set_inner_size(std::string_view label, int width, int height) override {
        return edit(label, [&](Window& w) {
            w.width = width;
            w.height = height;
        });
    }
    Status set_position(std::string_view label, int x, int y) override {
        return edit(label, [&](Window& w) {
            w.x = x;
            w.y = y;
        });
    }
    Status set_click_through(std::string_view label, bool enabled) override {
        return edit(label, [&](Window& w) { w.click_through = enabled; });
    }
    std::optional<Monitor> current_monitor(std::string_view label) override {
        std::lock_guard lock(m_mutex);
        const auto* window = find(label);
        // An unknown label and a window without a monitor give the same empty answer.
        return window != nullptr ? window->monitor : std::nullopt;
    }
    std::optional<Monitor> monitor_under_pointer() override {
        std::lock_guard lock(m_mutex);
        return m_pointer_monitor;
    }
    bool request_exit(int status) override {
        std::lock_guard lock(m_mutex);
        // Only records the status, so the test process keeps running; a later request overwrites
        // an earlier one.
        m_exit_status = status;
        return true;
    }

    Window window(std::string_view label) {
        std::lock_guard lock(m_mutex);
        const auto* found = find(label);
        // An unknown label yields a default record, which looks like a hidden window with an empty
        // title. Use has_window to tell the two apart.
        return found != nullptr ? *found : Window{};
    }
    void set_window(std::string_view label, Window window) {
        std::lock_guard lock(m_mutex);
        // Replaces the whole record or creates a new label, and works even while window operations
        // are set to fail.
        m_windows[std::string(label)] = std::move(window);
    }
    void set_pointer_monitor(std::optional<Monitor> monitor) {
        std::lock_guard lock(m_mutex);
        m_pointer_monitor = monitor;
    }
    void fail_window_operations(bool failing) {
        std::lock_guard lock(m_mutex);
        // Affects only the operations that go through edit; queries such as is_visible still
        // answer.
        m_fail_windows = failing;
    }
    void fail_emit(bool failing) {
        std::lock_guard lock(m_mutex);
        m_fail_emit = failing;
    }
    // Sending `event` throws, as a bug in its sender would.
    void throw_on_emit(std::optional<std::string> event) {
        std::lock_guard lock(m_mutex);
        m_throw_on_emit = std::move(event);
    }
    std::optional<int> exit_status() {
        std::lock_guard lock(m_mutex);
        return m_exit_status;
    }

private:
    // Takes no lock, because callers such as edit already hold the mutex, which cannot be locked
    // twice. The pointer leads into the map, so it should not be kept after the lock ends.
    Window* find(std::string_view label) {
        const auto it = m_windows.find(std::string(label));
        return it == m_windows.end() ? nullptr : &it->second;
    }
    // The change runs with the mutex held, so it may touch only the record and must not call back
    // into the shell. On failure it is not run and the record stays as it was.
    template <typename F> Status edit(std::string_view label, F&& change) {
        std::lock_guard lock(m_mutex);
        auto* window = find(label);
        if (window == nullptr || m_fail_windows) {
            return fail("The window operation failed.");
        }
        change(*window);
        return {};
    }

    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_ui_tasks;
    std::vector<Event> m_events;
    std::map<std::string, Window> m_windows;
    std::optional<Monitor> m_pointer_monitor;
    std::optional<int> m_exit_status;
    bool m_fail_windows = false;
    bool m_fail_emit = false;
    std::optional<std::string> m_throw_on_emit;
};

} // namespace voxlet::platform
