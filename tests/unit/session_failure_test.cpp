#include "app/events.h"
#include "dictation/capture_source.h"
#include "support/test_app.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <list>
#include <stdexcept>
#include <thread>

using nlohmann::json;
using voxlet::testing::TestApp;

namespace {

// A capture source with a bug: starting it throws instead of reporting a failure.
class ThrowingCaptureSource final : public voxlet::dictation::CaptureSource {
public:
    void start(voxlet::audio::CaptureRequest) override {
        ++starts;
        throw std::logic_error("capture source bug");
    }
    void join_runs() override {}
    int starts = 0;
};

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Signs `t` in with a fresh access token, so a session needs no network before the capture.
void sign_in(TestApp& t) {
    // The start-up restore reads the session; it ends by publishing the account state.
    ASSERT_TRUE(eventually(
        [&] { return !t.fakes.shell.events_named(voxlet::app::events::account_state).empty(); }));
    t.composed->account.session = voxlet::auth::AuthSession{
        .client_id = "client",
        .refresh_token = "refresh",
        .access_token = "access",
        .expires_at = std::chrono::steady_clock::now() + std::chrono::hours(1)};
}

// A service that takes connections on the loopback address and never answers, so every request
// waits for its time limit.
class SilentService {
public:
    SilentService() {
        m_acceptor.open(boost::asio::ip::tcp::v4());
        m_acceptor.bind({boost::asio::ip::address_v4::loopback(), 0});
        m_acceptor.listen();
        accept();
        m_thread = std::thread([this] { m_context.run(); });
    }
    ~SilentService() {
        m_context.stop();
        m_thread.join();
    }
    SilentService(const SilentService&) = delete;
    SilentService& operator=(const SilentService&) = delete;

    std::string url() const {
        return "https://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port());
    }

private:
    void accept() {
        m_acceptor.async_accept(
            [this](boost::system::error_code error, boost::asio::ip::tcp::socket socket) {
                if (!error) {
                    m_held.push_back(std::move(socket));
                    accept();
                }
            });
    }

    boost::asio::io_context m_context;
    boost::asio::ip::tcp::acceptor m_acceptor{m_context};
    std::list<boost::asio::ip::tcp::socket> m_held;
    std::thread m_thread;
};

TEST(SessionFailure, AnExceptionFreesTheSlotAndShowsAnError) {
    TestApp t;
    ASSERT_TRUE(t.start());
    sign_in(t);
    auto source = std::make_shared<ThrowingCaptureSource>();
    t.composed->capture_source = source;

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        t.fakes.shell.clear_events();
        ASSERT_TRUE(t.call("start_dictation"));
        ASSERT_TRUE(eventually([&] { return !t.dictation().active.get(); }))
            << "the dictation slot stayed taken";
        // Each start reached the capture source: the slot did not swallow the second one.
        EXPECT_EQ(source->starts, attempt);
        const auto states = t.fakes.shell.events_named(voxlet::app::events::dictation_state);
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back().payload,
                  (json{{"phase", "error"},
                        {"message", "Voxlet ran into an internal error. Try again."}}));
    }
}

// The stream's set-up runs beside the recording and uses the session: a bug in the recording step
// that ends the session while the set-up still waits for the service must not leave the set-up
// running on a session that is gone (under AddressSanitizer that shows as a use after free once
// the set-up's request times out).
TEST(SessionFailure, AnExceptionWhileTheSetUpWaitsEndsAfterTheSetUp) {
    const SilentService service;
    TestApp t([](voxlet::app::Timings& timings) {
        timings.request_limit = std::chrono::milliseconds(300);
    });
    t.addresses.api_base_url = service.url();
    ASSERT_TRUE(t.start());
    sign_in(t);
    t.composed->capture_source = std::make_shared<voxlet::dictation::SyntheticCaptureSource>();
    // The capture's start grants the microphone, whose publication throws.
    t.fakes.shell.throw_on_emit(std::string(voxlet::app::events::permission_state));
    t.fakes.shell.clear_events();

    ASSERT_TRUE(t.call("start_dictation"));
    ASSERT_TRUE(eventually([&] { return !t.dictation().active.get(); }))
        << "the dictation slot stayed taken";
    const auto states = t.fakes.shell.events_named(voxlet::app::events::dictation_state);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(
        states.back().payload,
        (json{{"phase", "error"}, {"message", "Voxlet ran into an internal error. Try again."}}));
    // Time for a set-up still running to resume after its two requests time out: that is where
    // a set-up that outlived its session would touch the freed session.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
}

} // namespace
