#include "platform/linux/web_context_gtk.h"

#include "app/app_config.h"
#include "base/c_handle.h"
#include "platform/linux/bench_hooks.h"
#include "platform/linux/main_loop.h"
#include "platform/web/web_assets.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace voxlet::platform {

namespace {

constexpr const char* app_scheme = "voxlet";
constexpr const char* message_handler = "voxlet";

bool env_flag(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::string_view(value) == "1";
}

// "scheme://host[:port]" of an address, or nothing when it has no host.
std::optional<std::string> origin_of(const char* uri) {
    if (uri == nullptr) {
        return std::nullopt;
    }
    const GUriPtr parsed(g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr));
    if (!parsed) {
        return std::nullopt;
    }
    std::optional<std::string> origin;
    if (const char* host = g_uri_get_host(parsed.get()); host != nullptr && *host != '\0') {
        origin = std::string(g_uri_get_scheme(parsed.get())) + "://" + host;
        if (const int port = g_uri_get_port(parsed.get()); port > 0) {
            *origin += ":" + std::to_string(port);
        }
    }
    return origin;
}

// The command call a page posts: {"command": name, "args": {...}}.
struct CommandCall {
    std::string name;
    nlohmann::json args;
};

std::optional<CommandCall> read_call(JSCValue* message) {
    GCharPtr<char> text(jsc_value_to_json(message, 0));
    if (!text) {
        return std::nullopt;
    }
    auto value = nlohmann::json::parse(text.get(), nullptr, false);
    if (!value.is_object() || !value.contains("command") || !value["command"].is_string()) {
        return std::nullopt;
    }
    nlohmann::json args = nlohmann::json::object();
    if (const auto found = value.find("args"); found != value.end() && !found->is_null()) {
        args = *found;
    }
    return CommandCall{value["command"].get<std::string>(), std::move(args)};
}

// Answers a page's call; runs on the user-interface thread.
void finish_reply(WebKitScriptMessageReply* reply, JSCContext* context,
                  const Result<nlohmann::json>& answer) {
    if (answer) {
        const auto text = answer->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        const GObjectPtr<JSCValue> value(jsc_value_new_from_json(context, text.c_str()));
        webkit_script_message_reply_return_value(reply, value.get());
    } else {
        webkit_script_message_reply_return_error_message(reply, answer.error().text().c_str());
    }
}

using ReplyPtr = base::CHandle<WebKitScriptMessageReply, &webkit_script_message_reply_unref>;
using ApplicationInfoPtr = base::CHandle<WebKitApplicationInfo, &webkit_application_info_unref>;

// A page's call waiting for its answer, which may come from any thread.
struct PendingReply {
    ReplyPtr reply;
    GObjectPtr<JSCContext> context;
};

// WebKit's objects are given up on the user-interface thread, whichever thread lets go last.
std::shared_ptr<PendingReply> hold_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
    auto owned = std::make_unique<PendingReply>(
        PendingReply{ReplyPtr(webkit_script_message_reply_ref(reply)),
                     GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(context)))});
    return std::shared_ptr<PendingReply>(owned.release(), [](PendingReply* last) {
        post_to_main_loop([last] { const std::unique_ptr<PendingReply> released(last); });
    });
}

// Hands a page's call to the program; the answer goes back on the user-interface thread.
void dispatch(const CommandHandler& handler, const std::string& name, const nlohmann::json& args,
              std::shared_ptr<PendingReply> pending) {
    handler(name, args, [pending = std::move(pending)](Result<nlohmann::json> answer) {
        post_to_main_loop([pending, answer = std::move(answer)] {
            // A second answer to the same call has nobody left to go to.
            if (pending->reply) {
                finish_reply(pending->reply.get(), pending->context.get(), answer);
                pending->reply.reset();
            }
        });
    });
}

} // namespace

PageSource page_source_from_environment() {
    // Pages from a local dev server are for development builds only; a released program shows
    // only its own.
    if (app::development_build() && env_flag("VOXLET_DEV_SERVER")) {
        return PageSource{"http://127.0.0.1:1420/", "http://127.0.0.1:1420", false};
    }
    return PageSource{"voxlet://app/", "voxlet://app", true};
}

bool automation_requested() {
    return app::development_build() && env_flag("VOXLET_AUTOMATION");
}

std::vector<std::string> prepare_web_engine_environment() {
    std::vector<std::string> set;
    const auto set_unless_given = [&set](const char* name, const char* value) {
        if (g_getenv(name) == nullptr) {
            g_setenv(name, value, TRUE);
            set.emplace_back(name);
        }
    };
    // The engine's memory-pressure monitor in this process reads the system's memory every few
    // seconds and messages the web process about it, which keeps a program idle in the tray
    // waking about once a second. Without it each web process watches its own memory (at the
    // engine's longer default interval). A value the user set is kept.
    set_unless_given("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1");
    // Every view renders in software (see create_view), but unless told so before the web
    // context exists, the engine first sets up a GPU display for compositing in this process,
    // which holds up the start by a tenth of a second or more for nothing.
    set_unless_given("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    // The pages' scripts are small and run mostly at start-up, where the script engine's
    // optimising compilers only cost memory: without them the web process weighs about 9 MiB less
    // and the first paint comes no later. The web processes take the setting from this process.
    set_unless_given("JSC_useJIT", "0");
    return set;
}

WebContext::WebContext(PageSource source, bool automation)
    : m_source(std::move(source)), m_automation(automation),
      // The command channel is the script message handler, not a network origin.
      m_content_security_policy(app::content_security_policy("", "")) {}

WebContext::~WebContext() = default;

Result<std::unique_ptr<WebContext>> WebContext::create(PageSource source, bool automation) {
    std::unique_ptr<WebContext> web(new WebContext(std::move(source), automation));
    // The pages keep nothing of their own on disk: the core holds all state.
    web->m_context.reset(webkit_web_context_new_ephemeral());
    if (!web->m_context) {
        return fail("The web view engine could not be started.");
    }
    auto* context = web->m_context.get();
    // The pages come from memory and never navigate: nothing is worth caching.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    if (web->m_source.embedded) {
        webkit_web_context_register_uri_scheme(
            context, app_scheme,
            [](WebKitURISchemeRequest* request, gpointer self) {
                static_cast<WebContext*>(self)->serve(request);
            },
            web.get(), nullptr);
        auto* security = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme);
    }
    if (automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(
            context, "automation-started",
            G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                const ApplicationInfoPtr info(webkit_application_info_new());
                webkit_application_info_set_name(info.get(), "Voxlet");
                webkit_application_info_set_version(info.get(), 0, 1, 3);
                webkit_automation_session_set_application_info(session, info.get());
                g_signal_connect(session, "create-web-view",
                                 G_CALLBACK(+[](WebKitAutomationSession*, gpointer owner) {
                                     return static_cast<WebContext*>(owner)->m_automation_view;
                                 }),
                                 self);
            }),
            web.get());
    }
    return web;
}

WebKitWebView* WebContext::create_view(const GdkRGBA& background) {
    const GObjectPtr<WebKitUserContentManager> owned_content(webkit_user_content_manager_new());
    auto* content = owned_content.get();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, message_handler,
                                                                           nullptr);
    WebKitWebView* view = nullptr;
    if (m_first_view == nullptr) {
        view = WEBKIT_WEB_VIEW(g_object_new(
            WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(), "user-content-manager", content,
            "is-controlled-by-automation", m_automation ? TRUE : FALSE, nullptr));
        m_first_view = view;
    } else {
        // One web process serves both windows: the overlay's page is small and a process of
        // its own would cost as much memory as the main window's.
        view = WEBKIT_WEB_VIEW(g_object_new(
            WEBKIT_TYPE_WEB_VIEW, "related-view", m_first_view, "user-content-manager", content,
            "is-controlled-by-automation", m_automation ? TRUE : FALSE, nullptr));
    }

    m_views.push_back(std::make_unique<ViewState>(ViewState{this, view, std::nullopt}));
    ViewState* state = m_views.back().get();
    g_signal_connect(content, "script-message-with-reply-received::voxlet",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
                         auto* view_state = static_cast<ViewState*>(data);
                         view_state->context->receive(*view_state, message, reply);
                         return TRUE;
                     }),
                     state);
    // The windows show the program's own pages and nothing else: a link, a script or a dropped
    // address cannot take a window elsewhere or open a new one.
    g_signal_connect(view, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                         return static_cast<ViewState*>(data)->context->decide(decision, type)
                                    ? TRUE
                                    : FALSE;
                     }),
                     state);
    // What a view shows is the page its last navigation committed to; the address it is
    // heading for counts for nothing until then.
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* changed, WebKitLoadEvent event, gpointer data) {
                         auto* view_state = static_cast<ViewState*>(data);
                         if (event == WEBKIT_LOAD_COMMITTED) {
                             view_state->committed_origin =
                                 origin_of(webkit_web_view_get_uri(changed));
                         } else if (event == WEBKIT_LOAD_FINISHED &&
                                    changed == view_state->context->m_first_view) {
                             bench::report_first_paint(changed);
                             view_state->context->load_held_back_pages();
                         }
                     }),
                     state);

    auto* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, m_source.embedded ? FALSE : TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // The pages are text and a few controls: software rendering, and none of the media, 3D,
    // audio or back-forward machinery, start faster and weigh far less.
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_media(settings, FALSE);
    webkit_settings_set_enable_webgl(settings, FALSE);
    webkit_settings_set_enable_webaudio(settings, FALSE);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    webkit_web_view_set_background_color(view, &background);
    if (m_source.embedded) {
        // The browser's own menu (reload, back, inspect) has no place in the program's windows.
        g_signal_connect(
            view, "context-menu",
            G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                           gpointer) -> gboolean { return TRUE; }),
            nullptr);
    }
    return view;
}

void WebContext::load(WebKitWebView* view, std::string_view page) {
    if (view != m_first_view && !m_first_page_loaded) {
        m_held_back_loads.emplace_back(view, std::string(page));
        return;
    }
    start_load(view, std::string(page));
}

void WebContext::start_load(WebKitWebView* view, const std::string& page) const {
    const std::string uri = m_source.base_uri + page;
    webkit_web_view_load_uri(view, uri.c_str());
}

void WebContext::load_held_back_pages() {
    // A failed load finishes too: the other windows never wait on the first for good.
    m_first_page_loaded = true;
    for (const auto& [view, page] : std::exchange(m_held_back_loads, {})) {
        start_load(view, page);
    }
}

void WebContext::run_script(WebKitWebView* view, const std::string& script) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WebContext::serve(WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    const auto origin = origin_of(webkit_uri_scheme_request_get_uri(request));
    std::optional<WebAsset> asset;
    if (origin == m_source.origin && path != nullptr) {
        asset = find_web_asset(embedded_web_files(), path);
    }
    if (!asset) {
        const GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s",
                                          path != nullptr ? path : ""));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    const GBytesPtr bytes(g_bytes_new(asset->content.data(), asset->content.size()));
    const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    const GObjectPtr<WebKitURISchemeResponse> owned_response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(asset->content.size())));
    auto* response = owned_response.get();
    const std::string mime(asset->mime_type);
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    // The response takes over the headers.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy",
                                m_content_security_policy.c_str());
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
}

bool WebContext::decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) const {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return true;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        return false;
    }
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    auto* request = webkit_navigation_action_get_request(action);
    if (origin_of(webkit_uri_request_get_uri(request)) != m_source.origin) {
        webkit_policy_decision_ignore(decision);
        return true;
    }
    return false;
}

bool WebContext::shows_app_page(WebKitWebView* view) const {
    for (const auto& state : m_views) {
        if (state->view == view) {
            return state->committed_origin == m_source.origin;
        }
    }
    return false;
}

void WebContext::set_command_handler(CommandHandler handler) {
    m_handler = std::move(handler);
    for (const auto& call : std::exchange(m_held_calls, {})) {
        call();
    }
}

void WebContext::receive(const ViewState& state, JSCValue* message,
                         WebKitScriptMessageReply* reply) {
    // Only the program's own pages run commands. A page of any other origin that reached this
    // window is ignored; the engine answers it with `undefined`.
    if (state.committed_origin != m_source.origin) {
        return;
    }
    auto call = read_call(message);
    if (!call) {
        webkit_script_message_reply_return_error_message(reply,
                                                         "The page sent a malformed command.");
        return;
    }
    auto pending = hold_reply(reply, jsc_value_get_context(message));
    // The pages start loading while the program is still starting; their first calls wait.
    if (!m_handler) {
        m_held_calls.emplace_back([this, call = std::move(*call), pending = std::move(pending)] {
            dispatch(m_handler, call.name, call.args, pending);
        });
        return;
    }
    dispatch(m_handler, call->name, call->args, std::move(pending));
}

} // namespace voxlet::platform
