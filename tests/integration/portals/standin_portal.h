#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace voxlet::testing {

// The stand-in desktop portal (standin_portal.py) as a process of the test on the test's private
// session bus, and the control interface through which the test answers for the user, presses
// the bound shortcut and reads what the portal saw.
class StandInPortal {
public:
    explicit StandInPortal(const std::vector<std::string>& options = {}) {
        int out[2] = {-1, -1};
        if (pipe(out) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<std::string> words{"/usr/bin/python3", VOXLET_STANDIN_PORTAL};
            words.insert(words.end(), options.begin(), options.end());
            std::vector<char*> argv;
            for (auto& word : words) {
                argv.push_back(word.data());
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        // It says "ready" once it owns the portal's name; a portal that never does fails here.
        FILE* said = fdopen(out[0], "r");
        char line[64] = {};
        const bool ready = said != nullptr && fgets(line, sizeof line, said) != nullptr &&
                           std::string(line) == "ready\n";
        if (said != nullptr) {
            fclose(said);
        }
        EXPECT_TRUE(ready) << "the stand-in portal did not start";
        GError* error = nullptr;
        m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        EXPECT_NE(m_bus, nullptr);
    }
    ~StandInPortal() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        if (m_bus != nullptr) {
            g_object_unref(m_bus);
        }
    }
    StandInPortal(const StandInPortal&) = delete;
    StandInPortal& operator=(const StandInPortal&) = delete;

    // The Response code the portal gives the next call of `method` (1: the user dismissed the
    // dialog, 2: it ended otherwise).
    void answer_next(const char* method, std::uint32_t code) {
        control("SetAnswer", g_variant_new("(su)", method, code));
    }
    void press(const char* shortcut_id) { control("Press", g_variant_new("(s)", shortcut_id)); }
    void release(const char* shortcut_id) { control("Release", g_variant_new("(s)", shortcut_id)); }
    // The user chooses another trigger in the desktop's settings.
    void change_trigger(const char* description) {
        control("ChangeTrigger", g_variant_new("(s)", description));
    }
    void close_sessions() { control("CloseSessions", nullptr); }
    void clear_keys() { control("ClearKeys", nullptr); }

    // What the portal saw: keys ([keysym, state]), preferred_triggers, consent_asked,
    // restore_tokens_seen, sessions (their kinds) and bound (shortcut ids).
    nlohmann::json record() {
        GVariant* reply = control("Record", nullptr);
        if (reply == nullptr) {
            return nlohmann::json::object();
        }
        const gchar* text = nullptr;
        g_variant_get(reply, "(&s)", &text);
        auto parsed = nlohmann::json::parse(text);
        g_variant_unref(reply);
        return parsed;
    }

    // Waits with a deadline until `done` holds for what the portal saw.
    template <typename Condition> bool saw(Condition done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done(record())) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    GVariant* control(const char* method, GVariant* parameters) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            m_bus, "org.freedesktop.portal.Desktop", "/com/voxlet/test/control",
            "com.voxlet.test.PortalControl", method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
            5000, nullptr, &error);
        EXPECT_NE(reply, nullptr) << method << ": " << (error ? error->message : "");
        if (error != nullptr) {
            g_error_free(error);
        }
        if (reply != nullptr && std::string(method) != "Record") {
            g_variant_unref(reply);
            return nullptr;
        }
        return reply;
    }

    pid_t m_pid = -1;
    GDBusConnection* m_bus = nullptr;
};

// Waits with a deadline until `done` holds.
template <typename Condition> bool within_deadline(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace voxlet::testing
