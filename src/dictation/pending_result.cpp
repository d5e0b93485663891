/*
 * Keeps the id of the one dictation still waiting for its result, in memory and in a small JSON
 * file, so that it survives a restart. Setting it changes memory first and then the file;
 * recalling it reads the file back and leaves memory alone unless the id is well formed.
 */
#include "dictation/pending_result.h"

#include "base/durable_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace voxlet::dictation {

namespace fs = std::filesystem;

bool is_dictation_id(std::string_view id) {
    // The unsigned char parameter matters: isxdigit is undefined for negative values, which a
    // plain char can hold.
    return id.size() == 32 &&
           std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::optional<std::string> read_pending_dictation_id(const fs::path& folder) {
    const auto text = read_small_file(folder / pending_result_file_name, pending_result_file_limit);
    if (!text) {
        return std::nullopt;
    }
    // With exceptions off, broken JSON parses to a discarded value, which is not an object and so
    // fails the next check.
    const auto value = nlohmann::json::parse(*text, nullptr, false);
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto id = value.find("id");
    if (id == value.end() || !id->is_string() ||
        !is_dictation_id(id->get_ref<const std::string&>())) {
        return std::nullopt;
    }
    return id->get<std::string>();
}

void recall_pending_dictation(DictationState& dictation, const std::filesystem::path& folder) {
    if (auto pending = read_pending_dictation_id(folder)) {
        dictation.pending_id.set(std::move(pending));
    }
}

void set_pending_dictation(const settings::SettingsState& settings, DictationState& dictation,
                           std::optional<std::string> id) {
    dictation.pending_id.set(id);
    if (settings.file.empty()) {
        return;
    }
    const auto folder = settings.file.parent_path();
    const auto file = folder / pending_result_file_name;
    std::error_code ignored;
    if (!id) {
        (void)remove_file(file);
        return;
    }
    fs::create_directories(folder, ignored);
    (void)replace_file_durably(file, folder / pending_result_temporary_file_name,
                               nlohmann::json{{"id", *id}}.dump());
}

} // namespace voxlet::dictation
