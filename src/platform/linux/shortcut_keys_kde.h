#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>

namespace voxlet::platform {

// Whether KDE Plasma's global-shortcut service holds keys for `action` of the component a
// GlobalShortcuts portal session named `session_token` made there. The portal of Plasma 5.27
// describes the trigger it was offered even when the service gave it no keys (another component
// owns them), so the service itself is asked. None where the service or the component is not
// there (another desktop, or a Plasma that names components otherwise).
std::optional<bool> kde_shortcut_has_keys(GDBusConnection* bus, const std::string& session_token,
                                          const std::string& action);

} // namespace voxlet::platform
