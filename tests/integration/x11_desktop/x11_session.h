#pragma once

// Helpers for tests that run against a real X server (scripts/peers/with-xvfb): GTK's main loop
// on a thread of its own and a real X client to type into.

#include "support/desktop_session.h"

#include <gtk/gtk.h>

#include <future>

namespace voxlet::testing {

// GTK's main loop, the program's user-interface thread, on a thread of its own.
class GtkThread {
public:
    GtkThread() {
        std::promise<bool> started;
        auto ready = started.get_future();
        m_thread = std::thread([&started] {
            gdk_set_allowed_backends("x11");
            const bool ok = gtk_init_check(nullptr, nullptr) != FALSE;
            started.set_value(ok);
            if (ok) {
                gtk_main();
            }
        });
        m_running = ready.get();
    }
    ~GtkThread() {
        if (m_running) {
            g_idle_add(
                +[](gpointer) -> gboolean {
                    gtk_main_quit();
                    return G_SOURCE_REMOVE;
                },
                nullptr);
        }
        m_thread.join();
    }
    GtkThread(const GtkThread&) = delete;
    GtkThread& operator=(const GtkThread&) = delete;
    bool running() const { return m_running; }

private:
    std::thread m_thread;
    bool m_running = false;
};

// Gives the keyboard focus to an X window and waits until it has it.
inline void focus_window(unsigned long window) {
    shell("xdotool windowfocus --sync " + std::to_string(window));
}

// The CLIPBOARD selection as another X client reads it.
inline std::string clipboard_as_others_see_it() {
    return shell("timeout 5 xclip -o -selection clipboard");
}

// A real X client to type into: a GTK window with one text view (voxlet_text_target) that
// reports its whole text through a file and its window id on its standard output. `keymap_delay`
// makes it handle every keymap change that late, as a busy program would.
class TextTarget : public ReportingWindow {
public:
    explicit TextTarget(const std::filesystem::path& binary,
                        std::chrono::milliseconds keymap_delay = std::chrono::milliseconds(0))
        : ReportingWindow(binary, {std::to_string(keymap_delay.count())}) {
        const auto line = next_line(std::chrono::seconds(15));
        if (!line) {
            ADD_FAILURE() << "the text target did not come up";
            return;
        }
        m_window = std::stoul(*line);
    }

    unsigned long window() const { return m_window; }
    void focus() const { focus_window(m_window); }

private:
    unsigned long m_window = 0;
};

} // namespace voxlet::testing
