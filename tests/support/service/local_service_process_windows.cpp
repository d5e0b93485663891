#include "local_service_process.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <stdexcept>

namespace voxlet::testing {

// The service is a Linux program: a Windows process under Wine can start it but gets no handle to
// stop or wait for it. So the script that runs the test program starts it beside the program and
// passes what it announced (with its files named as Wine sees them) in VOXLET_LOCAL_SERVICE.
ServiceInfo start_local_service(const std::string& transcriber, ServiceProcess& /*process*/) {
    const char* announced = std::getenv("VOXLET_LOCAL_SERVICE");
    if (announced == nullptr) {
        throw std::runtime_error(
            "No local service: run this program through tests/support/service/with-local-service.");
    }
    const auto info = nlohmann::json::parse(announced);
    if (info.at("transcriber") != transcriber) {
        throw std::runtime_error("The local service was started with the transcriber " +
                                 info.at("transcriber").dump() + ", not \"" + transcriber + "\".");
    }
    return ServiceInfo{
        .base_url = info.at("base_url").get<std::string>(),
        .ca_file = info.at("ca_file").get<std::string>(),
        .control_token = info.at("control_token").get<std::string>(),
        .log_file = info.at("log_file").get<std::string>(),
    };
}

void stop_local_service(ServiceProcess& /*process*/) {}

} // namespace voxlet::testing
