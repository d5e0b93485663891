#pragma once

#include "app/command_dispatcher.h"
#include "base/result.h"
#include "dictation/dictation_snapshot.h"
#include "dictation/dictation_state.h"
#include "dictation/dictations.h"
#include "settings/settings_state.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace voxlet::dictation {

// `copy_result` {resultId?}: with an id, only while that result is still the last one.
struct CopyResultArguments {
    std::optional<std::string> result_id;
    static std::vector<app::ArgSpec> declared();
    static Result<CopyResultArguments> decode(const nlohmann::json& args);
};

// `dismiss_overlay_result` {resultId}: the result waiting for a manual copy that is closed.
struct DismissResultArguments {
    std::string result_id;
    static std::vector<app::ArgSpec> declared();
    static Result<DismissResultArguments> decode(const nlohmann::json& args);
};

// `test_publish_snapshot` {snapshot}: the snapshot in the form the windows are sent.
struct PublishSnapshotArguments {
    DictationSnapshot snapshot;
    static std::vector<app::ArgSpec> declared();
    static Result<PublishSnapshotArguments> decode(const nlohmann::json& args);
};

// The dictation's commands: `start_dictation`, `stop_dictation`, `cancel_dictation`,
// `dismiss_overlay_result`, `clear_result`, `copy_result`, `recover_result` and `discard_result`,
// on `dictations` and its collaborators, which outlive the dispatcher.
std::vector<app::Command> dictation_commands(Dictations& dictations);

// Commands that let end-to-end tests drive the running program. They are added to the
// dispatcher only when automation is switched on (VOXLET_AUTOMATION=1) in a development build,
// never in normal runs.
//
// - `test_publish_snapshot` {snapshot}: publishes the given dictation snapshot into `state`.
std::vector<app::Command> automation_commands(const settings::SettingsState& settings,
                                              DictationState& state);

} // namespace voxlet::dictation
