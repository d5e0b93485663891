#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <memory>

// Owning handles for the keyboard descriptions Xlib hands out, freed in one place.
namespace voxlet::platform {

struct FreeKeyboardDescription {
    void operator()(XkbDescPtr description) const { XkbFreeKeyboard(description, 0, True); }
};
using KeyboardDescription = std::unique_ptr<XkbDescRec, FreeKeyboardDescription>;

struct FreeModifierMap {
    void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
};
using ModifierMap = std::unique_ptr<XModifierKeymap, FreeModifierMap>;

// The keyboard's symbols as the server has them now. Xlib's own copy follows a layout change
// only once its connection has read the change's notification, which may not have happened yet.
inline KeyboardDescription current_keyboard(Display* display) {
    return KeyboardDescription(XkbGetMap(display, XkbAllClientInfoMask, XkbUseCoreKbd));
}

} // namespace voxlet::platform
