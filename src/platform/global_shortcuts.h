#pragma once

#include "base/result.h"
#include "domain/accelerator.h"

#include <functional>
#include <optional>
#include <string>

namespace voxlet::platform {

enum class ShortcutState { Pressed, Released };

// System-wide key combinations with pressed and released reported separately.
class GlobalShortcuts {
public:
    virtual ~GlobalShortcuts() = default;
    // Why no combination can be registered on this desktop at all (on Wayland the desktop's own
    // shortcut settings take this place); none where registering can work.
    [[nodiscard]] virtual std::optional<Sentence> unavailable() const { return std::nullopt; }
    virtual Status unregister_all() = 0;
    // Registers `accelerator`; the outcome is known when this returns, unless the desktop binds
    // it later (see binds_later).
    virtual Status register_shortcut(const shortcuts::Accelerator& accelerator,
                                     std::function<void(ShortcutState)> handler) = 0;

    // True where the desktop binds the combination itself after register_shortcut returned (and
    // may first ask the user): a success of register_shortcut then only means the request went
    // out, and the outcome arrives through the binding listener.
    [[nodiscard]] virtual bool binds_later() const { return false; }
    // Hears each outcome of a binding the desktop makes later: the trigger as the desktop
    // describes it, or why it bound nothing. Called again when the user changes the trigger in
    // the desktop's settings. Called on a thread of the facility, never after unregister_all
    // returned for the registration it answers. Taken by value, as the facilities that bind later
    // keep it; a desktop that binds at once has nothing to tell it, so this default drops it.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void set_binding_listener(std::function<void(Result<std::string>)> /*listener*/) {}

    // Hears when a combination registered at once stops working although nobody unregistered it
    // (another program took it while the facility let it go for a moment), and when it works
    // again. Called on a thread of the facility, which the listener must not call back; never
    // after unregister_all returned, which drops the listener. A facility whose combinations
    // cannot be lost drops it at once.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void set_grab_listener(std::function<void(Status)> /*listener*/) {}
};

} // namespace voxlet::platform
