/*
 * Gives the first process the primary role and hands a later launch over to it as JSON through
 * WM_COPYDATA. claim() picks the role from a named mutex: the primary sets up a Listener window,
 * and a later launch goes through forward(). The Listener reads the launch, runs the handler and
 * sends the result to the reply window named in the message, all while the launch still waits
 * inside its own send. Each window holds a plain pointer to its owner, so the owner has to outlive
 * the window.
 */
#include "platform/windows/single_instance_window.h"

#include "platform/windows/wide_text.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <thread>

namespace voxlet::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Marks this program's messages among any other WM_COPYDATA a window may receive.
constexpr ULONG_PTR launch_tag = 0x564f584c; // "VOXL"
constexpr ULONG_PTR answer_tag = 0x564f5841; // "VOXA"
// copied_text() turns a longer answer away, and the launch then counts as unanswered although the
// handler has run.
constexpr std::size_t max_answer_bytes = 4096;
constexpr auto find_interval = std::chrono::milliseconds(20);

// Both sides must arrive at the same names, so a name that to_wide cannot convert falls back to a
// fixed one, such as "voxlet-sim" for the mutex.
std::wstring wide_name(const std::string& name, std::wstring_view suffix) {
    return to_wide(name).value_or(L"voxlet") + std::wstring(suffix);
}

// The replace handler swaps invalid UTF-8 for a substitute character; the default one would throw
// on it.
std::string dump(const nlohmann::json& message) {
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The view points into memory that is valid only while the message is being handled, so callers
// parse or copy it before they return. Zero bytes pass as an empty view, even with a null pointer.
std::optional<std::string_view> copied_text(LPARAM lparam, ULONG_PTR tag, std::size_t limit) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (data == nullptr || data->dwData != tag || data->cbData > limit ||
        (data->cbData != 0 && data->lpData == nullptr)) {
        return std::nullopt;
    }
    return std::string_view(static_cast<const char*>(data->lpData), data->cbData);
}

// All or nothing: one missing or wrongly typed field, or one argument that is not a string,
// refuses the launch, and reply_to is written only on success. Broken JSON gives a discarded value
// instead of an exception, which the object test then catches.
std::optional<ForwardedLaunch> read_launch(std::string_view text, HWND* reply_to) {
    const auto message = nlohmann::json::parse(text, nullptr, false);
    if (!message.is_object()) {
        return std::nullopt;
    }
    const auto arguments = message.find("arguments");
    const auto folder = message.find("working_directory");
    const auto reply = message.find("reply_window");
    if (arguments == message.end() || !arguments->is_array() || folder == message.end() ||
        !folder->is_string() || reply == message.end() || !reply->is_number_unsigned()) {
        return std::nullopt;
    }
    ForwardedLaunch launch;
    for (const auto& argument : *arguments) {
        if (!argument.is_string()) {
            return std::nullopt;
        }
        launch.arguments.push_back(argument.get<std::string>());
    }
    // Goes through UTF-16 because a path built from a narrow string on Windows is read in the
    // active code page, not as UTF-8.
    const auto wide_folder = to_wide(folder->get<std::string>());
    if (!wide_folder) {
        return std::nullopt;
    }
    launch.working_directory = std::filesystem::path(*wide_folder);
    *reply_to = reinterpret_cast<HWND>(reply->get<std::uintptr_t>()); // NOLINT
    return launch;
}

void send_text(HWND to, HWND from, ULONG_PTR tag, const std::string& text) {
    COPYDATASTRUCT data{};
    data.dwData = tag;
    data.cbData = static_cast<DWORD>(text.size());
    data.lpData = const_cast<char*>(text.data()); // NOLINT: the message only reads it
    DWORD_PTR ignored = 0;
    // The later launch waits inside its own send, so a short limit is enough here; the user-
    // interface thread must not hang on a launch that has gone away.
    SendMessageTimeoutW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(from),
                        reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 2000, &ignored);
}

// A message-only window of a class registered for this process, with a pointer to its owner.
Result<WindowOwner> make_message_window(const std::wstring& class_name, const std::wstring& title,
                                        WNDPROC procedure, void* owner) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    window_class.lpszClassName = class_name.c_str();
    // A class stays registered for the process, so a second window of the same class finds it
    // there already.
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return fail("Could not create the window that hears later launches.");
    }
    WindowOwner window(CreateWindowExW(0, class_name.c_str(), title.c_str(), 0, 0, 0, 0, 0,
                                       HWND_MESSAGE, nullptr, instance, nullptr));
    if (!window) {
        return fail("Could not create the window that hears later launches.");
    }
    // Messages sent during creation come before this and find a null owner; the procedures cope
    // with that.
    SetWindowLongPtrW(window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return window;
}

template <typename Owner> Owner* owner_of(HWND window) {
    return reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The later launch's side: where the primary's answer lands.
struct AnswerBox {
    // Stays empty until an answer with the right tag and size lands, which is how forward() tells
    // that none came.
    std::optional<std::string> answer;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_COPYDATA) {
            auto* box = owner_of<AnswerBox>(window);
            const auto text = copied_text(lparam, answer_tag, max_answer_bytes);
            if (box != nullptr && text) {
                box->answer = std::string(*text);
                return TRUE;
            }
            return FALSE;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
};

} // namespace

// The primary's side. The window is declared last, so it is destroyed before the handler it calls.
struct WindowSingleInstance::Listener {
    SecondInstanceHandler on_second_instance;
    WindowOwner window;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message != WM_COPYDATA) {
            return DefWindowProcW(window, message, wparam, lparam);
        }
        auto* listener = owner_of<Listener>(window);
        const auto text = copied_text(lparam, launch_tag, max_message_bytes);
        HWND reply_to = nullptr;
        const auto launch = text ? read_launch(*text, &reply_to) : std::nullopt;
        if (listener == nullptr || !launch) {
            return FALSE;
        }
        // Runs while the sender waits, so a slow handler uses up the sender's limit. With no
        // handler set, the launch counts as handled. A failure still returns TRUE below and
        // travels as the "error" text.
        Status handled =
            listener->on_second_instance ? listener->on_second_instance(*launch) : Status{};
        const nlohmann::json answer = handled ? nlohmann::json{{"ok", true}}
                                              : nlohmann::json{{"error", handled.error().text()}};
        // The launch may have given up and destroyed its window by now.
        if (IsWindow(reply_to) != FALSE) {
            send_text(reply_to, window, answer_tag, dump(answer));
        }
        return TRUE;
    }
};

WindowSingleInstance::WindowSingleInstance(std::string name, std::chrono::milliseconds ack_limit)
    : m_name(std::move(name)), m_ack_limit(ack_limit) {}

// Defined here because unique_ptr needs the complete Listener to delete it.
WindowSingleInstance::~WindowSingleInstance() = default;

Claim WindowSingleInstance::claim(const ForwardedLaunch& launch,
                                  SecondInstanceHandler on_second_instance) {
    m_mutex.reset(CreateMutexW(nullptr, FALSE, wide_name(m_name, L"-sim").c_str()));
    // CreateMutexW also succeeds when the name exists; only the last error tells the first process
    // from a later one.
    const DWORD created = GetLastError();
    if (m_mutex && created == ERROR_ALREADY_EXISTS) {
        // The name lives as long as any handle to it is open. Keeping this one would make the next
        // launch see a primary even after the real one had ended.
        m_mutex.reset();
        return forward(launch);
    }
    // Without the mutex no other instance can be told apart; this one runs on its own rather
    // than not at all.
    auto listener = std::make_unique<Listener>();
    listener->on_second_instance = std::move(on_second_instance);
    auto window = make_message_window(wide_name(m_name, L"-sic"), wide_name(m_name, L"-siw"),
                                      &Listener::procedure, listener.get());
    // Without the window this process is still primary but hears nobody, and later launches run
    // out their limit unanswered.
    if (window) {
        listener->window = std::move(*window);
        m_listener = std::move(listener);
    }
    return Claim{.role = InstanceRole::Primary, .answered = false, .refusal = std::nullopt};
}

// One deadline covers both the search for the window and the send. Every early return hands back a
// claim with answered still false.
Claim WindowSingleInstance::forward(const ForwardedLaunch& launch) const {
    Claim claim{.role = InstanceRole::Forwarded, .answered = false, .refusal = std::nullopt};
    const auto deadline = Clock::now() + m_ack_limit;
    // Declared before its window so that it is destroyed after it.
    AnswerBox box;
    auto reply = make_message_window(wide_name(m_name, L"-sia"), L"", &AnswerBox::procedure, &box);
    if (!reply) {
        return claim;
    }
    const nlohmann::json message{
        {"arguments", launch.arguments},
        {"working_directory", to_utf8(launch.working_directory.wstring()).value_or("")},
        {"reply_window", reinterpret_cast<std::uintptr_t>(reply->get())}};
    const std::string text = dump(message);
    // The primary would refuse this unread, so there is no point in looking for it.
    if (text.size() > max_message_bytes) {
        return claim;
    }
    const std::wstring class_name = wide_name(m_name, L"-sic");
    const std::wstring title = wide_name(m_name, L"-siw");
    // The primary may hold the mutex a moment before its window exists.
    HWND primary = nullptr;
    while ((primary = FindWindowExW(HWND_MESSAGE, nullptr, class_name.c_str(), title.c_str())) ==
           nullptr) {
        // Gives up when another pause would reach the deadline: with a limit of 100 ms, a failed
        // look at 80 ms is the last. Even a zero limit gets one look.
        if (Clock::now() + find_interval >= deadline) {
            return claim;
        }
        std::this_thread::sleep_for(find_interval);
    }
    // With a limit of 1000 ms and 60 ms spent searching, 940 remain. A sleep can overrun the
    // deadline, so the send uses at least 1; a negative count would turn into a huge unsigned
    // timeout.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    COPYDATASTRUCT data{};
    data.dwData = launch_tag;
    data.cbData = static_cast<DWORD>(text.size());
    data.lpData = const_cast<char*>(text.data()); // NOLINT: the message only reads it
    DWORD_PTR accepted = 0;
    // While this send waits, the thread takes the primary's answer on the reply window.
    const LRESULT sent =
        SendMessageTimeoutW(primary, WM_COPYDATA, reinterpret_cast<WPARAM>(reply->get()),
                            reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                            static_cast<UINT>(std::max<long long>(left, 1)), &accepted);
    // In order: the send failed or timed out, the primary could not read the launch, or its answer
    // never reached the box.
    if (sent == 0 || accepted == FALSE || !box.answer) {
        return claim;
    }
    const auto answer = nlohmann::json::parse(*box.answer, nullptr, false);
    if (!answer.is_object()) {
        return claim;
    }
    // A refusal is an answer too: the "error" text sets refusal, and any other object leaves it
    // empty.
    claim.answered = true;
    if (const auto error = answer.find("error"); error != answer.end() && error->is_string()) {
        claim.refusal = Sentence(error->get<std::string>());
    }
    return claim;
}

} // namespace voxlet::platform
