/*
 * Implements platform interfaces in memory, so a test can drive the core without a desktop. The
 * test sets public fields to choose failures or starting values, lets the core call the interface,
 * then reads what was recorded. Callbacks handed in are stored, and the test invokes them,
 * directly or through helpers, to play the system's part. The shortcut and credential fakes take a
 * mutex where they change their records; the others have none.
 */
#pragma once

#include "platform/autostart.h"
#include "platform/clipboard.h"
#include "platform/credentials.h"
#include "platform/global_shortcuts.h"
#include "platform/keyboard.h"
#include "platform/opener.h"
#include "platform/paths.h"
#include "platform/tray.h"

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace voxlet::platform {

// Small in-memory stand-ins for the core's unit tests. Each records what was asked of it and can
// be told to fail.

class FakeTray final : public Tray {
public:
    Status build(const std::string& tip, const std::vector<TrayItem>& menu,
                 std::function<void(const std::string&)> on_item) override {
        // A failure leaves the tip, menu and handler of an earlier build in place.
        if (fail_build) {
            return fail("Could not create the tray icon.");
        }
        tooltip = tip;
        items = menu;
        handler = std::move(on_item);
        return {};
    }
    bool fail_build = false;
    std::string tooltip;
    std::vector<TrayItem> items;
    std::function<void(const std::string&)> handler;
};

class FakePaths final : public Paths {
public:
    explicit FakePaths(std::filesystem::path settings) : folder(std::move(settings)) {}
    Result<std::filesystem::path> settings_folder() override {
        // Clearing the optional is how a test makes the lookup fail.
        if (!folder) {
            return fail("Could not find the settings folder.");
        }
        return *folder;
    }
    std::optional<std::filesystem::path> folder;
};

class FakeAutostart final : public Autostart {
public:
    Result<bool> is_registered() override {
        if (fail_read) {
            return fail("Could not read the login startup state.");
        }
        return registered;
    }
    Status register_at_login() override { return change(true); }
    Status unregister_at_login() override { return change(false); }

    bool registered = false;
    bool fail_read = false;
    bool fail_change = false;
    int changes = 0;

private:
    // Both directions come here. `changes` counts calls that succeeded, even ones that alter
    // nothing: registering twice gives 2, a refused call adds 0.
    Status change(bool to) {
        if (fail_change) {
            return fail("Could not change login startup.");
        }
        registered = to;
        ++changes;
        return {};
    }
};

class FakeOpener final : public Opener {
public:
    Status open(const std::string& uri) override {
        if (fail_open) {
            return fail("Could not open.");
        }
        opened.push_back(uri);
        return {};
    }
    // Goes through open(), so `fail_open` applies and the marker string lands in `opened`.
    Status open_microphone_settings() override { return open("microphone-settings:"); }
    bool fail_open = false;
    std::vector<std::string> opened;
};

class FakeGlobalShortcuts final : public GlobalShortcuts {
public:
    [[nodiscard]] std::optional<Sentence> unavailable() const override {
        return unavailable_reason;
    }
    Status unregister_all() override {
        std::lock_guard lock(m_mutex);
        // A failed release keeps the combination and its callbacks, so press() still reaches the
        // handler.
        if (fail_release) {
            return fail("Could not release.");
        }
        // The binding listener is left set, so answer() still reaches it after a release.
        registered.reset();
        handler = nullptr;
        grab_listener = nullptr;
        return {};
    }
    Status register_shortcut(const shortcuts::Accelerator& accelerator,
                             std::function<void(ShortcutState)> on_event) override {
        std::lock_guard lock(m_mutex);
        // Counted before the check, so refused attempts are included: one refusal and one success
        // give 2.
        ++registrations;
        if (taken && *taken == accelerator) {
            return fail("The combination is taken.");
        }
        // One combination is held at a time; a second registration replaces the first and its
        // handler.
        registered = accelerator;
        handler = std::move(on_event);
        return {};
    }
    [[nodiscard]] bool binds_later() const override { return desktop_binds; }
    void set_binding_listener(std::function<void(Result<std::string>)> on_outcome) override {
        std::lock_guard lock(m_mutex);
        listener = std::move(on_outcome);
    }
    void set_grab_listener(std::function<void(Status)> on_change) override {
        std::lock_guard lock(m_mutex);
        grab_listener = std::move(on_change);
    }
    // Another program taking the registered combination, or the facility getting it back.
    void grab_changed(const Status& grab) {
        std::function<void(Status)> current;
        {
            // Copied under the lock but called after it is released, so the callback may call this
            // object again; the mutex is not recursive, and calling under it could deadlock.
            std::lock_guard lock(m_mutex);
            current = grab_listener;
        }
        if (current) {
            current(grab);
        }
    }
    // The desktop's later answer to a registration.
    void answer(const Result<std::string>& outcome) {
        std::function<void(Result<std::string>)> current;
        {
            std::lock_guard lock(m_mutex);
            current = listener;
        }
        // With no listener set the answer is dropped, not kept for later.
        if (current) {
            current(outcome);
        }
    }
    // Plays a key event; after a successful unregister_all() the handler is empty and nothing
    // happens.
    void press(ShortcutState state) {
        std::function<void(ShortcutState)> current;
        {
            std::lock_guard lock(m_mutex);
            current = handler;
        }
        if (current) {
            current(state);
        }
    }

    bool fail_release = false;
    std::optional<Sentence> unavailable_reason;  // a desktop without global shortcuts
    std::optional<shortcuts::Accelerator> taken; // held by another program
    bool desktop_binds = false;                  // a portal that answers later
    std::function<void(Result<std::string>)> listener;
    std::function<void(Status)> grab_listener;
    std::optional<shortcuts::Accelerator> registered;
    std::function<void(ShortcutState)> handler;
    int registrations = 0;

private:
    std::mutex m_mutex;
};

class FakeCredentialStore final : public CredentialStore {
public:
    CredentialResult<std::optional<std::string>> read(const std::string& origin) override {
        std::lock_guard lock(m_mutex);
        // Counted before the failure check, unlike `writes`: one failing read and one failing
        // write leave `reads` at 1 and `writes` at 0.
        ++reads;
        // The failure stays in force for all three operations until the test clears it.
        if (failure) {
            return *failure;
        }
        const auto item = secrets.find(origin);
        // An origin without a secret is a success holding none, not a failure.
        return item == secrets.end() ? std::nullopt : std::optional<std::string>(item->second);
    }
    CredentialResult<void> write(const std::string& origin, const std::string& value) override {
        std::lock_guard lock(m_mutex);
        if (failure) {
            return *failure;
        }
        secrets[origin] = value;
        ++writes;
        return {};
    }
    CredentialResult<void> remove(const std::string& origin) override {
        std::lock_guard lock(m_mutex);
        if (failure) {
            return *failure;
        }
        // Erasing an absent key does nothing, so the call still succeeds.
        secrets.erase(origin);
        return {};
    }
    // Unavailable: no store at all; Failed: a locked store.
    std::optional<CredentialFailure> failure;
    // The stored secrets by the service origin that issued them.
    std::map<std::string, std::string> secrets;
    int reads = 0;
    int writes = 0;

private:
    std::mutex m_mutex;
};

class FakeClipboard final : public Clipboard {
public:
    Status set_text(const std::string& value) override {
        if (fail_write) {
            return fail("Could not write the clipboard.");
        }
        text = value;
        return {};
    }
    bool fail_write = false;
    // None until the first successful write, which tells "never written" from a written empty
    // string; each write replaces the last.
    std::optional<std::string> text;
};

class FakeKeyboard final : public Keyboard {
public:
    std::optional<WindowHandle> focused_window() override { return focused; }
    TypingResult type_text(const std::string& value) override {
        // Runs before the failure check, so the hook is called for typing that fails too.
        if (while_typing) {
            while_typing();
        }
        if (fail_typing) {
            return fail("Could not type.");
        }
        // Appended, so typing "ab" and then "c" leaves "abc".
        typed += value;
        return {};
    }
    // A window is focused by default; a test clears this to have none.
    std::optional<WindowHandle> focused = 42;
    bool fail_typing = false;
    std::string typed;
    // Runs inside every typing call, for a test that makes typing wait like a slow display server.
    std::function<void()> while_typing;
};

} // namespace voxlet::platform
