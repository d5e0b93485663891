#include "platform/linux/single_instance_socket.h"

#include "platform/linux/gobject_ptr.h"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <nlohmann/json.hpp>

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

std::string launch_message(const ForwardedLaunch& launch) {
    nlohmann::json message{{"arguments", launch.arguments},
                           {"working_directory", launch.working_directory.string()}};
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<ForwardedLaunch> read_launch(const std::string& line) {
    const auto message = nlohmann::json::parse(line, nullptr, false);
    if (!message.is_object()) {
        return std::nullopt;
    }
    ForwardedLaunch launch;
    if (const auto arguments = message.find("arguments");
        arguments != message.end() && arguments->is_array()) {
        for (const auto& argument : *arguments) {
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

} // namespace

struct SocketSingleInstance::Listener {
    GObjectPtr<GSocketService> service;
    std::function<void(const ForwardedLaunch&)> on_second_instance;
};

SocketSingleInstance::SocketSingleInstance(std::filesystem::path folder, std::string name,
                                           std::chrono::milliseconds ack_limit)
    : m_folder(std::move(folder)), m_name(std::move(name)), m_ack_limit(ack_limit) {}

SocketSingleInstance::~SocketSingleInstance() {
    if (m_listener && m_listener->service) {
        g_socket_service_stop(m_listener->service.get());
        std::error_code ignored;
        std::filesystem::remove(socket_path(), ignored);
    }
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

InstanceRole
SocketSingleInstance::claim(const ForwardedLaunch& launch,
                            std::function<void(const ForwardedLaunch&)> on_second_instance) {
    const auto lock_path = m_folder / (m_name + ".lock");
    m_lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock < 0) {
        // Without the lock file the program still runs, only without the one-instance guard.
        std::cerr << "Voxlet: cannot open " << lock_path << ": " << std::strerror(errno) << "\n";
        return InstanceRole::Primary;
    }
    if (flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        close(m_lock);
        m_lock = -1;
        forward(launch);
        return InstanceRole::Forwarded;
    }
    m_listener = std::make_unique<Listener>();
    m_listener->on_second_instance = std::move(on_second_instance);
    listen();
    return InstanceRole::Primary;
}

void SocketSingleInstance::forward(const ForwardedLaunch& launch) const {
    // The primary may still be starting and not listen yet: keep trying until the limit.
    const auto deadline = Clock::now() + m_ack_limit;
    int fd = -1;
    while ((fd = connect_to(socket_path())) < 0) {
        if (Clock::now() >= deadline) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string message = launch_message(launch);
    std::size_t sent = 0;
    while (sent < message.size()) {
        const auto written = send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (written <= 0) {
            close(fd);
            return;
        }
        sent += static_cast<std::size_t>(written);
    }
    shutdown(fd, SHUT_WR);
    // Wait for the primary's answer (or its closing the connection) until the limit.
    pollfd wait{fd, POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left > 0 && poll(&wait, 1, static_cast<int>(left)) > 0) {
        char answer[8];
        (void)recv(fd, answer, sizeof(answer), 0);
    }
    close(fd);
}

void SocketSingleInstance::listen() {
    const auto path = socket_path();
    std::error_code ignored;
    std::filesystem::remove(path, ignored); // left behind by an instance that was killed

    m_listener->service.reset(g_socket_service_new());
    GObjectPtr<GSocketAddress> address(g_unix_socket_address_new(path.c_str()));
    GError* error = nullptr;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(m_listener->service.get()), address.get(),
                                       G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr,
                                       nullptr, &error)) {
        std::cerr << "Voxlet: cannot listen on " << path << ": " << error->message << "\n";
        g_clear_error(&error);
        m_listener->service.reset();
        return;
    }
    chmod(path.c_str(), 0600);

    g_signal_connect(
        m_listener->service.get(), "incoming",
        G_CALLBACK(+[](GSocketService*, GSocketConnection* connection, GObject*,
                       gpointer data) -> gboolean {
            // Only processes of the same user may hand a launch over.
            GCredentials* peer =
                g_socket_get_credentials(g_socket_connection_get_socket(connection), nullptr);
            const bool same_user =
                peer != nullptr && g_credentials_get_unix_user(peer, nullptr) == getuid();
            if (peer != nullptr) {
                g_object_unref(peer);
            }
            if (!same_user) {
                return TRUE;
            }
            auto* stream =
                g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection)));
            g_object_ref(connection);
            g_data_input_stream_read_line_async(
                stream, G_PRIORITY_DEFAULT, nullptr,
                +[](GObject* source, GAsyncResult* result, gpointer user_data) {
                    auto* pair = static_cast<std::pair<Listener*, GSocketConnection*>*>(user_data);
                    GCharPtr<char> line(g_data_input_stream_read_line_finish(
                        G_DATA_INPUT_STREAM(source), result, nullptr, nullptr));
                    if (line) {
                        if (auto launch = read_launch(line.get())) {
                            pair->first->on_second_instance(*launch);
                        }
                        auto* out = g_io_stream_get_output_stream(G_IO_STREAM(pair->second));
                        (void)g_output_stream_write_all(out, "ok\n", 3, nullptr, nullptr, nullptr);
                    }
                    (void)g_io_stream_close(G_IO_STREAM(pair->second), nullptr, nullptr);
                    g_object_unref(pair->second);
                    g_object_unref(source);
                    delete pair;
                },
                new std::pair<Listener*, GSocketConnection*>(static_cast<Listener*>(data),
                                                             connection));
            return TRUE;
        }),
        m_listener.get());
    g_socket_service_start(m_listener->service.get());
}

} // namespace voxlet::platform
