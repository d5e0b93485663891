// The floor under the client's CPU per second of streamed audio: the work no client can avoid at
// the microphone's pace, without TLS, WebSocket framing or any logic. One thread wakes every
// device period (like the audio library's thread), hands a chunk of upload audio to a second
// thread through an eventfd; the second waits in epoll (like the runtime) and writes the chunk to
// a socket, which a child process drains (its CPU is not counted).
//
// The socket is a local stream pair by default; `tcp` makes it a TCP connection over the loopback
// interface, as the client's connection to the local service is. There the sender's CPU time
// includes the loopback's delivery to the receiving socket, which the kernel does in the sending
// thread: the share of the client's figure that a remote service would not cost it.
//
//   voxlet_streaming_floor [SECONDS] [PERIOD_MS] [unix|tcp]   prints the CPU per second of audio
#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

double cpu_milliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

bool write_all(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const auto written = write(fd, bytes, size);
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A connected pair of stream sockets: a local pair, or both ends of a loopback TCP connection.
std::optional<std::array<int, 2>> socket_pair(bool tcp) {
    std::array<int, 2> sockets{};
    if (!tcp) {
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sockets.data()) != 0) {
            return std::nullopt;
        }
        return sockets;
    }
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (listener < 0 || bind(listener, generic, length) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, generic, &length) != 0) {
        return std::nullopt;
    }
    sockets[0] = socket(AF_INET, SOCK_STREAM, 0);
    if (sockets[0] < 0 || connect(sockets[0], generic, length) != 0) {
        return std::nullopt;
    }
    sockets[1] = accept(listener, nullptr, nullptr);
    close(listener);
    if (sockets[1] < 0) {
        return std::nullopt;
    }
    return sockets;
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::stoi(argv[1]) : 9;
    const int period_ms = argc > 2 ? std::stoi(argv[2]) : 20;
    const bool tcp = argc > 3 && std::string_view(argv[3]) == "tcp";
    const auto pair = socket_pair(tcp);
    if (!pair) {
        std::perror("socket pair");
        return 1;
    }
    const auto sockets = *pair;
    const pid_t drain = fork();
    if (drain == 0) {
        close(sockets[0]);
        std::array<char, 65536> sink{};
        while (read(sockets[1], sink.data(), sink.size()) > 0) {
        }
        _exit(0);
    }
    close(sockets[1]);

    const int doorbell = eventfd(0, EFD_NONBLOCK);
    std::atomic<bool> done{false};
    const double before = cpu_milliseconds();
    std::thread sender([&] {
        const int poller = epoll_create1(0);
        epoll_event interest{};
        interest.events = EPOLLIN;
        interest.data.fd = doorbell;
        epoll_ctl(poller, EPOLL_CTL_ADD, doorbell, &interest);
        // 16 kHz, 16-bit mono: 32 bytes per millisecond.
        const std::string chunk(static_cast<std::size_t>(period_ms) * 32, '\0');
        while (!done.load()) {
            epoll_event ready{};
            if (epoll_wait(poller, &ready, 1, 100) > 0) {
                std::uint64_t count = 0;
                (void)read(doorbell, &count, sizeof count);
                (void)write_all(sockets[0], chunk.data(), chunk.size());
            }
        }
        close(poller);
    });
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < seconds * 1000 / period_ms; ++i) {
        next += std::chrono::milliseconds(period_ms);
        std::this_thread::sleep_until(next);
        const std::uint64_t one = 1;
        (void)write_all(doorbell, &one, sizeof one);
    }
    done.store(true);
    sender.join();
    const double used = cpu_milliseconds() - before;
    close(sockets[0]);
    waitpid(drain, nullptr, 0);
    std::printf("floor CPU per second of streamed audio: %.2f ms (%d ms periods, %s)\n",
                used / seconds, period_ms, tcp ? "tcp" : "unix");
    return 0;
}
