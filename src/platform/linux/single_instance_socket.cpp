/*
 * Settles which process is the primary by an exclusive lock on a file, and carries a later
 * launch's command line to it. claim checks the folder and tries the lock, then goes on to listen
 * when it got the lock or to forward when another process holds it. The two sides exchange one
 * JSON line each way. On the primary each accepted connection gets an Incoming on the heap, which
 * goes back and forth between read_more and on_read until a newline arrives and is freed by
 * finish.
 */
#include "platform/linux/single_instance_socket.h"

#include "platform/linux/gobject_ptr.h"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace voxlet::platform {

namespace {

using Clock = std::chrono::steady_clock;

// The answer line's bound on the forwarding side.
constexpr std::size_t max_answer_bytes = 4096;

std::string launch_message(const ForwardedLaunch& launch) {
    nlohmann::json message{{"arguments", launch.arguments},
                           {"working_directory", launch.working_directory.string()}};
    // Arguments are raw bytes on Linux, and dump would throw on invalid UTF-8, so such bytes
    // become replacement characters. JSON escapes a newline inside an argument, which leaves the
    // appended one as the sole raw newline and a reliable end mark.
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<ForwardedLaunch> read_launch(const std::string& line) {
    // With exceptions off, broken JSON gives a discarded value, which is not an object and so ends
    // in nullopt below.
    const auto message = nlohmann::json::parse(line, nullptr, false);
    if (!message.is_object()) {
        return std::nullopt;
    }
    ForwardedLaunch launch;
    if (const auto arguments = message.find("arguments");
        arguments != message.end() && arguments->is_array()) {
        for (const auto& argument : *arguments) {
            // Other kinds of entries are skipped: ["a", 5, "b"] gives "a" and "b". A missing field
            // leaves its member empty and does not reject the launch.
            if (argument.is_string()) {
                launch.arguments.push_back(argument.get<std::string>());
            }
        }
    }
    if (const auto folder = message.find("working_directory");
        folder != message.end() && folder->is_string()) {
        launch.working_directory = folder->get<std::string>();
    }
    return launch;
}

std::string answer_message(const Status& handled) {
    // forward looks for a string under "error" and takes any other object as acceptance.
    const nlohmann::json answer =
        handled ? nlohmann::json{{"ok", true}} : nlohmann::json{{"error", handled.error().text()}};
    return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Why `folder` is not a private folder of this user, or none when it is.
std::optional<std::string> not_private(const std::filesystem::path& folder) {
    struct stat info {};
    // lstat judges a link itself, not its target, so a link to a private folder is refused as not
    // being a folder.
    if (lstat(folder.c_str(), &info) != 0) {
        return std::string(std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode)) {
        return "it is not a folder";
    }
    if (info.st_uid != getuid()) {
        return "it belongs to another user";
    }
    // The mask picks the group's and others' bits: 0700 leaves 0 and passes, 0750 leaves 050 and
    // is refused.
    if ((info.st_mode & 077) != 0) {
        return "others can open it";
    }
    return std::nullopt;
}

// Returns a connected descriptor that the caller must close, or -1.
int connect_to(const std::filesystem::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the process listening at the other end of `fd` runs as this user.
bool peer_is_us(int fd) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    // For a connecting socket the kernel reports the credentials of the process that called
    // listen. A failed query counts as a stranger.
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

} // namespace

// Lives as long as the tray of pending signals needs it: the "incoming" handler gets its address,
// and each Incoming points at the handler kept here.
struct SocketSingleInstance::Listener {
    GObjectPtr<GSocketService> service;
    SecondInstanceHandler on_second_instance;
};

namespace {

// One connection from a later launch: its line is read in pieces up to the bound, handled, and
// answered with one line.
struct Incoming {
    std::function<Status(const ForwardedLaunch&)>* handler = nullptr;
    GObjectPtr<GSocketConnection> connection;
    std::string line;
    // GLib writes into this buffer after read_more has returned, so the object must stay at one
    // address until on_read runs.
    std::array<char, 4096> chunk{};
};

// Frees the object, so callers return at once and do not touch it again.
void finish(Incoming* incoming) {
    (void)g_io_stream_close(G_IO_STREAM(incoming->connection.get()), nullptr, nullptr);
    delete incoming;
}

void read_more(Incoming* incoming);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* incoming = static_cast<Incoming*>(data);
    const gssize count = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
    if (count <= 0) {
        finish(incoming); // closed or failed before a whole line arrived
        return;
    }
    incoming->line.append(incoming->chunk.data(), static_cast<std::size_t>(count));
    const auto end = incoming->line.find('\n');
    if (end == std::string::npos) {
        // The check follows each chunk that brought no newline, so at most 65536 + 4096 = 69632
        // bytes are ever held.
        if (incoming->line.size() > SocketSingleInstance::max_line_bytes) {
            finish(incoming); // no launch line is that long
            return;
        }
        read_more(incoming);
        return;
    }
    // Drops the newline and whatever came after it: one connection carries one launch.
    incoming->line.resize(end);
    Status handled = fail("The running Voxlet could not read the command line.");
    if (auto launch = read_launch(incoming->line)) {
        // Without a handler the launch counts as accepted.
        handled = (*incoming->handler) ? (*incoming->handler)(*launch) : Status{};
    }
    const std::string answer = answer_message(handled);
    auto* out = g_io_stream_get_output_stream(G_IO_STREAM(incoming->connection.get()));
    (void)g_output_stream_write_all(out, answer.data(), answer.size(), nullptr, nullptr, nullptr);
    finish(incoming);
}

void read_more(Incoming* incoming) {
    auto* in = g_io_stream_get_input_stream(G_IO_STREAM(incoming->connection.get()));
    g_input_stream_read_async(in, incoming->chunk.data(), incoming->chunk.size(),
                              G_PRIORITY_DEFAULT, nullptr, &on_read, incoming);
}

} // namespace

SocketSingleInstance::SocketSingleInstance(std::filesystem::path folder, std::string name,
                                           std::chrono::milliseconds ack_limit)
    : m_folder(std::move(folder)), m_name(std::move(name)), m_ack_limit(ack_limit) {}

SocketSingleInstance::~SocketSingleInstance() {
    // A launch that forwarded has no listener, so it leaves the primary's socket file in place.
    if (m_listener && m_listener->service) {
        g_socket_service_stop(m_listener->service.get());
        std::error_code ignored;
        std::filesystem::remove(socket_path(), ignored);
    }
    // Closing the descriptor gives up the lock. It comes after the socket file is removed, or a
    // new primary could take the lock, create its socket and lose it to this removal.
    if (m_lock >= 0) {
        close(m_lock);
    }
}

std::filesystem::path SocketSingleInstance::default_folder() {
    return g_get_user_runtime_dir();
}

std::filesystem::path SocketSingleInstance::socket_path() const {
    return m_folder / (m_name + ".sock");
}

Claim SocketSingleInstance::claim(const ForwardedLaunch& launch,
                                  SecondInstanceHandler on_second_instance) {
    // Another user who can write into the folder could plant a link or a listener of their own.
    if (auto why = not_private(m_folder)) {
        std::cerr << "Voxlet: running without the one-instance guard, because the folder "
                  << m_folder << " is not private: " << *why << ".\n";
        return {};
    }
    const auto lock_path = m_folder / (m_name + ".lock");
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor, and with it the
    // lock.
    m_lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock < 0) {
        // Without the lock file the program still runs, only without the one-instance guard.
        std::cerr << "Voxlet: cannot open " << lock_path << ": " << std::strerror(errno) << "\n";
        return {};
    }
    // LOCK_NB makes a taken lock fail at once instead of waiting. The kernel drops the lock when
    // its holder dies, so a leftover lock file blocks nobody.
    if (flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        close(m_lock);
        // Keeps the destructor from closing the descriptor a second time.
        m_lock = -1;
        return forward(launch);
    }
    m_listener = std::make_unique<Listener>();
    m_listener->on_second_instance = std::move(on_second_instance);
    listen();
    return {};
}

Claim SocketSingleInstance::forward(const ForwardedLaunch& launch) const {
    // Every early return below hands this back as it is: forwarded, but unanswered.
    Claim claim{.role = InstanceRole::Forwarded, .answered = false, .refusal = std::nullopt};
    // The primary may still be starting and not listen yet: keep trying until the limit.
    const auto deadline = Clock::now() + m_ack_limit;
    int fd = -1;
    while ((fd = connect_to(socket_path())) < 0) {
        // One deadline covers connecting and waiting for the answer: with a limit of 2000 ms, 300
        // ms spent connecting leave 1700 ms for the answer.
        if (Clock::now() >= deadline) {
            return claim;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!peer_is_us(fd)) {
        close(fd); // the command line is nobody else's business
        return claim;
    }
    const std::string message = launch_message(launch);
    std::size_t sent = 0;
    while (sent < message.size()) {
        // send may take only part of the message, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error here instead of a SIGPIPE that would end the process.
        const auto written = send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (written <= 0) {
            close(fd);
            return claim;
        }
        sent += static_cast<std::size_t>(written);
    }
    // Closes the sending half only; the answer still comes in on the same socket.
    shutdown(fd, SHUT_WR);
    // The primary's answer line, until the limit.
    std::string answer;
    while (answer.find('\n') == std::string::npos && answer.size() < max_answer_bytes) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd wait{fd, POLLIN, 0};
        // The time left is checked first because poll takes a negative timeout as waiting without
        // end.
        if (left <= 0 || poll(&wait, 1, static_cast<int>(left)) <= 0) {
            break;
        }
        std::array<char, 512> chunk{};
        const auto got = recv(fd, chunk.data(), chunk.size(), 0);
        if (got <= 0) {
            break;
        }
        answer.append(chunk.data(), static_cast<std::size_t>(got));
    }
    close(fd);
    const auto end = answer.find('\n');
    // An answer cut short by the deadline, a closed connection or the size bound is dropped whole.
    if (end == std::string::npos) {
        return claim;
    }
    const auto reply = nlohmann::json::parse(answer.substr(0, end), nullptr, false);
    if (!reply.is_object()) {
        return claim;
    }
    claim.answered = true;
    if (const auto error = reply.find("error"); error != reply.end() && error->is_string()) {
        claim.refusal = Sentence(error->get<std::string>());
    }
    return claim;
}

void SocketSingleInstance::listen() {
    const auto path = socket_path();
    std::error_code ignored;
    // Binding fails while a file exists at the path. Removing it is right only because the caller
    // holds the lock, so no live primary is using it.
    std::filesystem::remove(path, ignored); // left behind by an instance that was killed

    m_listener->service.reset(g_socket_service_new());
    GObjectPtr<GSocketAddress> address(g_unix_socket_address_new(path.c_str()));
    GError* error = nullptr;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(m_listener->service.get()), address.get(),
                                       G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr,
                                       nullptr, &error)) {
        std::cerr << "Voxlet: cannot listen on " << path << ": " << error->message << "\n";
        g_clear_error(&error);
        // A null service tells the destructor there is no socket to stop or remove; the lock stays
        // held.
        m_listener->service.reset();
        return;
    }
    chmod(path.c_str(), 0600);

    g_signal_connect(
        m_listener->service.get(), "incoming",
        G_CALLBACK(+[](GSocketService*, GSocketConnection* connection, GObject*,
                       gpointer data) -> gboolean {
            // Only processes of the same user may hand a launch over.
            GObjectPtr<GCredentials> peer(
                g_socket_get_credentials(g_socket_connection_get_socket(connection), nullptr));
            if (!peer || g_credentials_get_unix_user(peer.get(), nullptr) != getuid()) {
                // Keeps no reference, so the connection is dropped without an answer.
                return TRUE;
            }
            auto* incoming = new Incoming;
            incoming->handler = &static_cast<Listener*>(data)->on_second_instance;
            // GLib gives up its own reference once the signal is over, while the asynchronous read
            // goes on.
            incoming->connection.reset(G_SOCKET_CONNECTION(g_object_ref(connection)));
            read_more(incoming);
            return TRUE;
        }),
        m_listener.get());
    g_socket_service_start(m_listener->service.get());
}

} // namespace voxlet::platform
