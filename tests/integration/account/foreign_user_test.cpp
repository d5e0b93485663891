#include "account_fixture.h"
#include "auth/login_pages.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace voxlet::testing {
namespace {

// Linux only: another user is another uid, which a root test can take on with setpriv.
class ForeignCaller : public AccountFixture {};

// Another user of the computer who got hold of a callback (the authorization address shows in
// the browser's command line) cannot deliver it: the listener closes the connection unread.
TEST_F(ForeignCaller, ACallbackFromAnotherUsersProgramIsNotServed) {
    if (::geteuid() != 0 ||
        std::system("command -v setpriv >/dev/null 2>&1 && test -x /usr/bin/python3") != 0) {
        GTEST_SKIP() << "running a client as another user needs root and setpriv";
    }
    std::string foreign_answer = "(not run)";
    browser.browse = [&](const std::string& url) {
        auto callback = TestBrowser::authorize(url);
        const auto port = std::string(callback.port());
        // The request a browser sends, from a process running as "nobody".
        const auto script = settings_folder / "foreign_client.py";
        std::ofstream(script) << "import socket, sys\n"
                                 "port, target = int(sys.argv[1]), sys.argv[2]\n"
                                 "s = socket.create_connection(('127.0.0.1', port), timeout=5)\n"
                                 "s.sendall(f'GET {target} HTTP/1.1\\r\\nHost: 127.0.0.1:{port}"
                                 "\\r\\n\\r\\n'.encode())\n"
                                 "data = b''\n"
                                 "while True:\n"
                                 "    try:\n"
                                 "        chunk = s.recv(4096)\n"
                                 "    except OSError:\n"
                                 "        break\n"
                                 "    if not chunk:\n"
                                 "        break\n"
                                 "    data += chunk\n"
                                 "print('answered' if data else 'closed')\n";
        std::filesystem::permissions(settings_folder, std::filesystem::perms::all);
        const std::string command =
            "setpriv --reuid 65534 --regid 65534 --clear-groups /usr/bin/python3 '" +
            script.string() + "' " + port + " '" + std::string(callback.encoded_target()) + "'";
        foreign_answer.clear();
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char line[64] = {};
            while (std::fgets(line, sizeof line, pipe) != nullptr) {
                foreign_answer += line;
            }
            pclose(pipe);
        }
        browser.last_page = TestBrowser::visit(callback);
    };
    const auto outcome = sign_in();
    EXPECT_EQ(foreign_answer, "closed\n");
    // The user's own browser still completes the sign-in with the same callback.
    EXPECT_EQ(outcome["connected"], true);
    EXPECT_EQ(browser.last_page, auth::page_response(auth::connected_page_body));
}

} // namespace
} // namespace voxlet::testing
