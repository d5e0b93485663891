#pragma once

#include "platform/global_shortcuts.h"

#include <utility>

namespace voxlet::platform {

// Why a desktop without the GlobalShortcuts portal has no shortcut of Voxlet's own.
inline constexpr const char* no_shortcut_portal =
    "This desktop offers no global shortcut to apps. Bind voxlet --start to a key press and "
    "voxlet --stop to its release in the desktop's keyboard settings.";

// Why GNOME without the GlobalShortcuts portal (before version 48) has no shortcut of Voxlet's
// own. GNOME runs a custom shortcut when its keys are pressed, never on their release, so one
// command starts and stops.
inline constexpr const char* no_shortcut_portal_gnome =
    "GNOME before version 48 lets no app listen for a shortcut. Add a custom shortcut that runs "
    "voxlet --toggle in GNOME's keyboard settings.";

// Where the desktop lets no app bind a global shortcut (sway, river and other compositors
// without the GlobalShortcuts portal): nothing is registered, and `reason` tells the user to bind
// the command line (voxlet --start on press, voxlet --stop on release) in the desktop's own
// settings instead.
class DesktopBindingShortcuts final : public GlobalShortcuts {
public:
    explicit DesktopBindingShortcuts(Sentence reason) : m_reason(std::move(reason)) {}

    [[nodiscard]] std::optional<Sentence> unavailable() const override { return m_reason; }
    Status unregister_all() override { return {}; }
    Status register_shortcut(const shortcuts::Accelerator& /*accelerator*/,
                             std::function<void(ShortcutState)> /*handler*/) override {
        return m_reason;
    }

private:
    Sentence m_reason;
};

} // namespace voxlet::platform
