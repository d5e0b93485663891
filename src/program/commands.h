#pragma once

#include "app/command_dispatcher.h"
#include "base/result.h"
#include "domain/settings.h"
#include "program/application.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace voxlet::program {

// `open_page` {page}: "plans", "privacy", "connections" or "microphone".
struct OpenPageArguments {
    std::string page;
    static std::vector<app::ArgSpec> declared();
    static Result<OpenPageArguments> decode(const nlohmann::json& args);
};

// `save_settings` {settings}: the settings as the page edits them, checked as they are read.
struct SaveSettingsArguments {
    settings::Settings settings;
    static std::vector<app::ArgSpec> declared();
    static Result<SaveSettingsArguments> decode(const nlohmann::json& args);
};

// The commands that belong to the application itself rather than to one feature: the state
// view, settings, windows and pages, sign-out and quitting. They reach the features' state
// through `application`, which outlives them.
std::vector<app::Command> core_commands(Application& application);

// Every command of the application: the core's and each feature's table.
std::vector<app::Command> application_commands(Application& application);

} // namespace voxlet::program
