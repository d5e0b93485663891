#include "program/command_line_control.h"

#include "app/app.h"
#include "dictation/stop_active_dictation.h"
#include "program/exit.h"

#include <array>
#include <string_view>
#include <utility>

namespace voxlet::program {

std::optional<ControlCommand> control_command(const std::vector<std::string>& arguments) {
    static constexpr std::array<std::pair<std::string_view, ControlCommand>, 5> names{{
        {"--toggle", ControlCommand::Toggle},
        {"--start", ControlCommand::Start},
        {"--stop", ControlCommand::Stop},
        {"--cancel", ControlCommand::Cancel},
        {"--quit", ControlCommand::Quit},
    }};
    for (const auto& argument : arguments) {
        for (const auto& [name, command] : names) {
            if (argument == name) {
                return command;
            }
        }
    }
    return std::nullopt;
}

Status run_control_command(Application& application, ControlCommand command) {
    switch (command) {
    case ControlCommand::Toggle:
        if (application.dictation.active.get()) {
            dictation::stop_active_dictation(application.dictation, dictation::StopKind::Stop);
            return {};
        }
        return application.dictations.start();
    case ControlCommand::Start:
        return application.dictations.start();
    case ControlCommand::Stop:
        dictation::stop_active_dictation(application.dictation, dictation::StopKind::Stop);
        return {};
    case ControlCommand::Cancel:
        dictation::stop_active_dictation(application.dictation, dictation::StopKind::Cancel);
        return {};
    case ControlCommand::Quit:
        request_exit(application);
        return {};
    }
    return {};
}

} // namespace voxlet::program
