#pragma once

#include "platform/opener.h"

#include <string>
#include <utility>
#include <vector>

namespace voxlet::platform {

// Opens addresses with the desktop's default handler (GIO), and the desktop's sound settings.
// The programs it starts get this program's environment without `withheld`, the variables set
// for this program's own web engine.
class GioOpener final : public Opener {
public:
    explicit GioOpener(std::vector<std::string> withheld = {}) : m_withheld(std::move(withheld)) {}

    Status open(const std::string& uri) override;
    Status open_microphone_settings() override;

private:
    std::vector<std::string> m_withheld;
};

} // namespace voxlet::platform
