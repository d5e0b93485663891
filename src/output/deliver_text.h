#pragma once

#include "domain/delivery_result.h"
#include "domain/desktop_paths.h"
#include "domain/settings.h"
#include "platform/clipboard.h"
#include "platform/keyboard.h"

#include <optional>
#include <string>

namespace voxlet::output {

// Delivers a transcript by the `output` setting: typed into `target_window` (Insert), put on the
// clipboard (Clipboard), both, or left for the user to copy (Manual). Typing happens only when the
// window that had the focus at the start still has it and was not the main window. Where the
// desktop offers no way to type (`typing` is None), Insert and Both put the text on the clipboard
// instead and say so.
// A typing that failed after its first key says PartlyInserted, never inserted: only a text that
// arrived whole counts as inserted. Never fails: what went wrong is in the record's message, and
// the text stays in the result either way.
DeliveryResult deliver_text(platform::Keyboard& keyboard, platform::Clipboard& clipboard,
                            domain::TypingPath typing, const std::string& text,
                            settings::Output output,
                            std::optional<platform::WindowHandle> target_window,
                            bool main_window_focused);

} // namespace voxlet::output
