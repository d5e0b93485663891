#pragma once

#include "base/result.h"
#include "domain/settings.h"

#include <optional>

namespace voxlet::settings {

// None when the record may be stored, otherwise the sentence for its first invalid member.
std::optional<Sentence> validate_settings(const Settings& settings);

} // namespace voxlet::settings
