#pragma once

#include "base/c_handle.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

// Owning handles for the keyboard descriptions Xlib hands out, freed in one place.
namespace voxlet::platform {

// A description is freed with all of its parts, which is what XkbGetMap handed over.
inline void free_whole_keyboard(XkbDescPtr description) {
    XkbFreeKeyboard(description, 0, True);
}
using KeyboardDescription = base::CHandle<XkbDescRec, &free_whole_keyboard>;
using ModifierMap = base::CHandle<XModifierKeymap, &XFreeModifiermap>;

// The keyboard's symbols as the server has them now. Xlib's own copy follows a layout change
// only once its connection has read the change's notification, which may not have happened yet.
inline KeyboardDescription current_keyboard(Display* display) {
    return KeyboardDescription(XkbGetMap(display, XkbAllClientInfoMask, XkbUseCoreKbd));
}

} // namespace voxlet::platform
