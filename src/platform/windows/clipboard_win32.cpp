#include "platform/windows/clipboard_win32.h"

#include "platform/windows/wide_text.h"
#include "platform/windows/win32_handles.h"

#include <cstring>
#include <thread>

namespace voxlet::platform {

namespace {

constexpr const char* not_accessible =
    "Could not access the clipboard. Your text is still available in the app.";

bool open_with_retries() {
    for (int attempt = 1;; ++attempt) {
        // No owner window: the text needs nobody to render it later.
        if (OpenClipboard(nullptr) != FALSE) {
            return true;
        }
        if (attempt == Win32Clipboard::attempts) {
            return false;
        }
        std::this_thread::sleep_for(Win32Clipboard::pause);
    }
}

// Closes the clipboard in every case in which it was opened.
struct OpenedClipboard {
    OpenedClipboard() = default;
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    ~OpenedClipboard() { CloseClipboard(); }
};

} // namespace

Status Win32Clipboard::set_text(const std::string& text) {
    if (!open_with_retries()) {
        return fail(not_accessible);
    }
    const OpenedClipboard opened;
    const auto wide = to_wide(text);
    if (!wide) {
        return fail(not_accessible);
    }
    const std::size_t bytes = (wide->size() + 1) * sizeof(wchar_t);
    GlobalMemory block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes));
    if (!block) {
        return fail(not_accessible);
    }
    void* locked = GlobalLock(block.get());
    if (locked == nullptr) {
        return fail(not_accessible);
    }
    // The block was zeroed, so the text ends with its terminating zero.
    std::memcpy(locked, wide->data(), wide->size() * sizeof(wchar_t));
    GlobalUnlock(block.get());
    (void)EmptyClipboard();
    if (SetClipboardData(CF_UNICODETEXT, block.get()) == nullptr) {
        return fail(not_accessible);
    }
    (void)block.release(); // the clipboard owns it now
    return {};
}

} // namespace voxlet::platform
