#pragma once

#include "base/result.h"
#include "platform/clipboard.h"

#include <string>

namespace voxlet::output {

// Replaces the system clipboard's contents with `text`. Every clipboard write of the program
// goes through here, one at a time, so two writes never interleave. Must not be called on the
// user-interface thread, which the clipboard itself may need while the lock is held.
Status write_clipboard_text(platform::Clipboard& clipboard, const std::string& text);

} // namespace voxlet::output
