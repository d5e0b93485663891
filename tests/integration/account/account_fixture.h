#pragma once

#include "account_system.h"
#include "app/app.h"
#include "app/command_dispatcher.h"
#include "app/events.h"
#include "app/runtime.h"
#include "local_service.h"
#include "platform/fake/fake_platform.h"
#include "program/commands.h"
#include "program/make_app.h"
#include "support/temp_folder.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <set>
#include <thread>

namespace voxlet::testing {

// Every token the tests saw; none of them may appear in any output of the run.
std::set<std::string>& seen_secrets();
// The service shared by all tests of this run.
LocalService& service();

// Plays the default browser: handed the authorization URL, it follows it on a thread of its
// own like a browser would. `browse` decides what that browser does.
class TestBrowser final : public platform::Opener {
public:
    ~TestBrowser() override { join(); }
    Status open(const std::string& uri) override {
        std::lock_guard lock(m_mutex);
        opened.push_back(uri);
        m_threads.emplace_back([this, uri] { browse(uri); });
        return {};
    }
    Status open_microphone_settings() override { return fail("No settings here."); }
    void join() {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(m_mutex);
            threads.swap(m_threads);
        }
        for (auto& thread : threads) {
            thread.join();
        }
    }

    // Asks the service to authorize (it approves at once) and returns the redirect it answers.
    static boost::urls::url authorize(const std::string& authorization_url) {
        const auto url = boost::urls::parse_uri(authorization_url).value();
        std::string target(url.encoded_path());
        target += "?" + std::string(url.encoded_query());
        const auto reply = service().https(boost::beast::http::verb::get, target);
        EXPECT_EQ(reply.status, 302U) << reply.body;
        return boost::urls::url(boost::urls::parse_uri(reply.location).value());
    }
    // Sends a GET for `callback` to the listener it names, as a browser would.
    static std::string visit(const boost::urls::url& callback) {
        const auto port = static_cast<std::uint16_t>(std::stoi(std::string(callback.port())));
        const std::string request = "GET " + std::string(callback.encoded_target()) +
                                    " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                    "\r\nUser-Agent: test-browser\r\nAccept: text/html\r\n\r\n";
        return raw_exchange(port, request);
    }

    std::function<void(const std::string&)> browse = [this](const std::string& url) {
        last_page = visit(authorize(url));
    };
    std::vector<std::string> opened;
    std::string last_page;

private:
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};

// One application wired to the real service and the system's real credential store; the windows
// are fakes.
class AccountFixture : public ::testing::Test {
protected:
    AccountFixture() { make_app(); }
    ~AccountFixture() override {
        browser.join();
        remember_secrets();
        // Threads first, then the applications (their sockets belong to the runtime), then the
        // runtime itself with whatever work was still queued.
        runtime.shutdown();
        dispatcher.reset();
        app = nullptr;
        composed.reset();
        retired_apps.clear();
    }

    static app::Timings test_timings() {
        app::Timings timings;
        timings.request_limit = std::chrono::seconds(3);
        timings.sign_in_read = std::chrono::milliseconds(800);
        timings.sign_in_limit = std::chrono::seconds(30);
        return timings;
    }

    // A new application over the same platform, as after a restart.
    void make_app() {
        if (composed) {
            remember_secrets();
            // Tasks of the old application may still run (its periodic refresh, say); it is kept
            // alive as the running program would be.
            retired_apps.push_back(std::move(composed));
        }
        platform.shell.clear_events();
        auto facilities = platform.facilities();
        platform::Platform wired{facilities.shell,
                                 facilities.tray,
                                 facilities.paths,
                                 facilities.autostart,
                                 browser,
                                 facilities.shortcuts,
                                 credentials,
                                 facilities.clipboard,
                                 facilities.keyboard,
                                 facilities.audio,
                                 facilities.notifier,
                                 facilities.desktop_paths,
                                 system_os()};
        composed = program::make_app(
                       wired, runtime.executor(), runtime.blocking_executor(), test_timings(),
                       app::ServiceAddresses{service().base_url(), service().base_url(),
                                             service().ca_file()})
                       .value();
        app = &composed->app;
        dispatcher = std::make_unique<app::CommandDispatcher>(
            *app, program::application_commands(*composed));
    }

    template <typename Awaitable> auto run(Awaitable task) {
        return boost::asio::co_spawn(app->executor(), std::move(task), boost::asio::use_future)
            .get();
    }

    // Runs a command and waits for its answer.
    Result<nlohmann::json> command(std::string_view name) {
        std::promise<Result<nlohmann::json>> answer;
        auto future = answer.get_future();
        dispatcher->dispatch(name, nlohmann::json::object(),
                             [&answer](Result<nlohmann::json> reply) { answer.set_value(reply); });
        return future.get();
    }

    // The first `account-state` event after `skip` earlier ones for which `accept` holds, within
    // ten seconds.
    std::optional<nlohmann::json>
    wait_for_account_state(const std::function<bool(const nlohmann::json&)>& accept) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& event : platform.shell.events_named(app::events::account_state)) {
                if (accept(event.payload)) {
                    return event.payload;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
    // The account-state that ends a sign-in.
    std::optional<nlohmann::json> sign_in_outcome() {
        return wait_for_account_state(
            [](const nlohmann::json& state) { return state["connecting"] == false; });
    }
    // Signs in through the browser and returns the final account-state.
    nlohmann::json sign_in() {
        platform.shell.clear_events();
        EXPECT_TRUE(command("start_login").has_value());
        auto outcome = sign_in_outcome();
        EXPECT_TRUE(outcome.has_value());
        browser.join();
        return outcome.value_or(nullptr);
    }

    std::optional<auth::AuthSession> session() {
        return run(
            [](auth::AuthState& state) -> boost::asio::awaitable<std::optional<auth::AuthSession>> {
                co_await state.session_lock.lock();
                auto copy = state.session;
                state.session_lock.unlock();
                co_return copy;
            }(composed->account));
    }

    void remember_secrets() {
        if (auto current = session()) {
            seen_secrets().insert(current->refresh_token);
            if (!current->access_token.empty()) {
                seen_secrets().insert(current->access_token);
            }
        }
    }

    void SetUp() override {
        service().reset();
        (void)credentials.remove(service().base_url());
    }

    TempFolder settings_home;
    std::filesystem::path settings_folder = settings_home.path();
    platform::FakePlatform platform{settings_folder};
    TestBrowser browser;
    std::unique_ptr<platform::CredentialStore> system_store = system_credential_store();
    platform::CredentialStore& credentials = *system_store;
    std::vector<std::unique_ptr<program::Application>> retired_apps;
    std::unique_ptr<program::Application> composed;
    app::App* app = nullptr;
    std::unique_ptr<app::CommandDispatcher> dispatcher;
    // Declared last so it ends first: its threads stop while everything they use still exists.
    app::Runtime runtime;
};

} // namespace voxlet::testing
