// One recogniser of the local service, timed from the end of audio (the finish message) to the
// transcript, as the service itself measures it, with the CPU time the service spent on it and its
// peak memory. Prints one JSON line.
//
//   voxlet_whisper_bench --audio FILE.raw --runs N -- SERVICE ARGUMENTS...
#include "service_process.h"
#include "sign_in.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

using namespace voxlet::service::test;

namespace {

// User and system time of a process, in seconds.
double cpu_seconds(pid_t pid) {
    // The process must still exist when this is read, since the figures come from its /proc entry.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The second field is the command name in parentheses and may itself hold spaces or
    // parentheses, so splitting starts after the last one. From "12 (a b) S 1" this leaves "S 1",
    // whose first word is field 3.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    // Counts as the proc manual does, from 3: field 14 is user time and field 15 system time, both
    // in clock ticks.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        if (i == 15)
            system = std::stoull(field);
    }
    // At 100 ticks per second, 250 ticks are 2.5 seconds.
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double peak_memory_mb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            // The kernel gives this in kB, and stod skips the leading blanks and stops at the
            // unit: "VmHWM: 204800 kB" becomes 200.
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string audio_file;
    int runs = 5;
    std::vector<std::string> service_arguments{"--auto-approve"};
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--audio" && i + 1 < argc) {
            audio_file = argv[++i];
        } else if (argument == "--runs" && i + 1 < argc) {
            runs = std::stoi(argv[++i]);
        } else if (argument == "--") {
            // Everything after the separator goes to the service unread, so its options cannot
            // clash with the bench's own.
            service_arguments.insert(service_arguments.end(), argv + i + 1, argv + argc);
            break;
        }
    }
    std::ifstream in(audio_file, std::ios::binary);
    const std::string audio((std::istreambuf_iterator<char>(in)), {});
    // A file that cannot be opened also reads as empty, so this check covers both cases.
    if (audio.empty()) {
        std::cerr << "voxlet_whisper_bench: no audio in " << audio_file << '\n';
        return 2;
    }
    std::vector<std::string> frames;
    // Half a second of audio per frame; substr shortens the last one, so 40,000 bytes become
    // 16,000, 16,000 and 8,000.
    for (std::size_t at = 0; at < audio.size(); at += 16'000) {
        frames.push_back(audio.substr(at, 16'000));
    }

    ServiceProcess service(service_arguments);
    TestClient client(service);
    SignedIn signed_in = sign_in(client, service);
    std::vector<double> latencies;
    double cpu = 0;
    std::string text;
    // One dictation first, unmeasured: the recogniser's buffers are made on first use.
    for (int run = -1; run < runs; ++run) {
        // Clears earlier dictations so that entry 0, read below, belongs to this run.
        client.control(http::verb::post, "/control/clear", nlohmann::json::object());
        // The two readings enclose only the dictation, leaving the control requests out.
        double before = cpu_seconds(service.pid());
        Dictated dictated = dictate(client, signed_in.access_token, frames, "en");
        double spent = cpu_seconds(service.pid()) - before;
        auto inspected = client.control(http::verb::get, "/control/dictations");
        // The warm-up run supplies only the text, whose length is printed at the end.
        if (run < 0) {
            text = dictated.result.value("text", "");
            continue;
        }
        cpu += spent;
        latencies.push_back(inspected.at(0)["audio"]["finish_to_result_ms"].get<double>());
    }
    // Sorted for the median, minimum and maximum, which need at least one measured run.
    std::sort(latencies.begin(), latencies.end());
    const double audio_seconds = static_cast<double>(audio.size()) / 32'000.0;
    // CPU time is averaged per run, then per second of audio: 6 s over 5 runs of 4 s gives 0.3.
    // Peak memory covers the service's whole life, warm-up included.
    std::cout << nlohmann::json{{"median_ms", latencies[latencies.size() / 2]},
                                {"min_ms", latencies.front()},
                                {"max_ms", latencies.back()},
                                {"cpu_seconds_per_audio_second", cpu / runs / audio_seconds},
                                {"peak_memory_mb", peak_memory_mb(service.pid())},
                                {"audio_seconds", audio_seconds},
                                {"transcriber", service.start_line()["transcriber"]},
                                {"text_bytes", text.size()}}
                     .dump()
              << std::endl;
    return 0;
}
