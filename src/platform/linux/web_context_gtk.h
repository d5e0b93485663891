#pragma once

#include "base/result.h"
#include "platform/desktop_shell.h"
#include "platform/linux/gobject_ptr.h"

#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voxlet::platform {

// Where the pages come from: the program's own scheme, or the development server.
struct PageSource {
    std::string base_uri; // the pages' addresses are relative to it
    std::string origin;   // the only origin whose pages may run commands
    bool embedded = true; // served from the files compiled into the program
};

// The embedded pages at "voxlet://app/", or the Vite server on 127.0.0.1:1420 when
// VOXLET_DEV_SERVER=1 in a development build.
PageSource page_source_from_environment();

// True when VOXLET_AUTOMATION=1 in a development build: WebDriver may drive the main window.
bool automation_requested();

// Settings the web engine reads from the environment when it starts, for the program and the
// engine's processes it spawns. Call first thing in main, before any thread runs. Answers the
// names it set (a value the user set is kept and not named), which programs the desktop starts
// for this one must not inherit: a browser built on the same engine would run slower.
std::vector<std::string> prepare_web_engine_environment();

// The browser engine's context shared by both windows: the app's URI scheme with the content
// security policy, the command channel from the pages, and (on request) WebDriver automation.
class WebContext {
public:
    static Result<std::unique_ptr<WebContext>> create(PageSource source, bool automation);
    ~WebContext();
    WebContext(const WebContext&) = delete;
    WebContext& operator=(const WebContext&) = delete;

    // A web view whose pages can call commands; owned by the caller's widget tree (floating).
    // Views after the first share its web process.
    WebKitWebView* create_view(const GdkRGBA& background);
    // The first view's page loads at once; the others wait until it has loaded, so that the
    // window a person looks at first does not share the web process with them while it starts.
    void load(WebKitWebView* view, std::string_view page);

    // Receives every command call from a page of the app's origin, on the user-interface thread.
    // `reply` may be called from any thread. Calls that came before the handler go to it now.
    void set_command_handler(CommandHandler handler);

    // The view handed to a WebDriver session.
    void set_automation_view(WebKitWebView* view) { m_automation_view = view; }

    // Runs `script` in the view's page, ignoring the result.
    static void run_script(WebKitWebView* view, const std::string& script);

    // True when the page the view last committed to is one of the program's own.
    bool shows_app_page(WebKitWebView* view) const;

private:
    // One view and the origin of the page it last committed to.
    struct ViewState {
        WebContext* context = nullptr;
        WebKitWebView* view = nullptr;
        std::optional<std::string> committed_origin;
    };

    WebContext(PageSource source, bool automation);
    void serve(WebKitURISchemeRequest* request);
    // Refuses navigations away from the program's origin and every new window; false leaves
    // the decision to the engine.
    bool decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) const;
    void receive(const ViewState& state, JSCValue* message, WebKitScriptMessageReply* reply);
    void start_load(WebKitWebView* view, const std::string& page) const;
    void load_held_back_pages();

    PageSource m_source;
    bool m_automation;
    std::string m_content_security_policy;
    GObjectPtr<WebKitWebContext> m_context;
    CommandHandler m_handler;
    // Command calls a page made before the program had a handler for them.
    std::vector<std::function<void()>> m_held_calls;
    WebKitWebView* m_automation_view = nullptr;
    WebKitWebView* m_first_view = nullptr;
    bool m_first_page_loaded = false;
    std::vector<std::pair<WebKitWebView*, std::string>> m_held_back_loads;
    std::vector<std::unique_ptr<ViewState>> m_views;
};

} // namespace voxlet::platform
