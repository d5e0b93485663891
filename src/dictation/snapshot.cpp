#include "dictation/snapshot.h"

#include <array>

namespace voxlet::dictation {

bool manual_copy_pending(const nlohmann::json& snapshot) {
    if (!snapshot.is_object() || snapshot.value("phase", nlohmann::json()) != "success") {
        return false;
    }
    const auto delivery = snapshot.find("delivery");
    if (delivery == snapshot.end() || !delivery->is_object()) {
        return false;
    }
    const auto message = delivery->find("message");
    if (message == delivery->end() || *message != "manual_copy") {
        return false;
    }
    const auto copied = delivery->find("copied");
    if (copied != delivery->end() && *copied == true) {
        return false;
    }
    const auto text = snapshot.find("text");
    return text != snapshot.end() && text->is_string() &&
           !text->get_ref<const std::string&>().empty();
}

std::string_view window_title_for(const nlohmann::json& snapshot) {
    const auto phase = snapshot.value("phase", std::string());
    if (phase == "recording") {
        return "Voxlet \u00b7 Recording";
    }
    if (phase == "uploading") {
        return "Voxlet \u00b7 Sending dictation";
    }
    if (phase == "transcribing") {
        return "Voxlet \u00b7 Transcribing";
    }
    return "Voxlet";
}

bool overlay_shows(const nlohmann::json& snapshot) {
    static constexpr std::array<std::string_view, 6> shown{"connecting",   "recording", "uploading",
                                                           "transcribing", "success",   "error"};
    const auto phase = snapshot.value("phase", std::string());
    return std::find(shown.begin(), shown.end(), phase) != shown.end();
}

} // namespace voxlet::dictation
