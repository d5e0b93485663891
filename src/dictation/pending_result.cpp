#include "dictation/pending_result.h"

#include "app/app.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace voxlet::dictation {

void set_pending_dictation(app::App& app, std::optional<std::string> id) {
    app.state().pending_dictation_id.set(id);
    if (app.settings_path().empty()) {
        return;
    }
    const auto folder = app.settings_path().parent_path();
    const auto file = folder / pending_result_file_name;
    std::error_code ignored;
    if (!id) {
        std::filesystem::remove(file, ignored);
        return;
    }
    std::filesystem::create_directories(folder, ignored);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << nlohmann::json{{"id", *id}}.dump();
}

} // namespace voxlet::dictation
