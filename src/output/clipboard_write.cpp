#include "output/clipboard_write.h"

#include <mutex>

namespace voxlet::output {

Status write_clipboard_text(platform::Clipboard& clipboard, const std::string& text) {
    // One lock for the whole process; a lock_guard cannot be left held by a write that failed.
    static std::mutex clipboard_lock;
    const std::lock_guard lock(clipboard_lock);
    if (!clipboard.set_text(text)) {
        return fail("Could not access the clipboard. Your text is still available in the app.");
    }
    return {};
}

} // namespace voxlet::output
