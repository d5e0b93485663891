#include "output/deliver_text.h"

#include "output/clipboard_write.h"

namespace voxlet::output {

DeliveryResult deliver_text(platform::Keyboard& keyboard, platform::Clipboard& clipboard,
                            domain::TypingPath typing, const std::string& text,
                            settings::Output output,
                            std::optional<platform::WindowHandle> target_window,
                            bool main_window_focused) {
    if (output == settings::Output::Manual) {
        return DeliveryResult{
            .inserted = false, .copied = false, .message = DeliveryMessage::ManualCopy};
    }
    DeliveryResult result{.inserted = false, .copied = false, .message = DeliveryMessage::Ready};
    const bool wants_insert =
        output == settings::Output::Insert || output == settings::Output::Both;
    // Where the desktop offers no way to type, the clipboard is the only way left to deliver, so
    // it takes the text even when only typing was asked for.
    const bool cannot_type = typing == domain::TypingPath::None;
    if (wants_insert && cannot_type) {
        result.message = DeliveryMessage::TypingUnavailable;
    } else if (wants_insert) {
        // Typed only into the window the dictation started in, and never into our own window.
        const bool same_window =
            target_window && !main_window_focused && keyboard.focused_window() == target_window;
        if (!same_window) {
            result.message = DeliveryMessage::FocusChanged;
        } else if (const auto typed = keyboard.type_text(text)) {
            result.inserted = true;
        } else {
            result.message = typed.error().typed() == platform::TypedPart::Some
                                 ? DeliveryMessage::PartlyInserted
                                 : DeliveryMessage::InsertionFailed;
        }
    }
    if (output == settings::Output::Both || output == settings::Output::Clipboard ||
        (wants_insert && cannot_type)) {
        // Written also when typing failed or was skipped, so the text is at hand either way.
        if (write_clipboard_text(clipboard, text)) {
            result.copied = true;
        } else {
            result.message = DeliveryMessage::ClipboardFailed;
        }
    }
    return result;
}

} // namespace voxlet::output
