/*
 * Exercises the clipboard writer on the session's real clipboard and reads back with plain Win32
 * calls, not through the class under test. The program has its own wmain because it also serves as
 * a helper: one argument makes it print the clipboard, another makes it write to it, and otherwise
 * it runs the tests. The first test starts the program again through run_self to read from a
 * second process.
 */
#include "child_process.h"
#include "platform/windows/clipboard_win32.h"
#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>
#include <iostream>
#include <latch>
#include <optional>
#include <thread>

namespace voxlet::platform {
namespace {

using testing_support::run_self;

std::optional<std::string> clipboard_text() {
    if (OpenClipboard(nullptr) == FALSE) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    // The handle stays the clipboard's property, so it is unlocked but not freed, and the text is
    // copied out before the clipboard is closed.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT); data != nullptr) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data)); wide != nullptr) {
            text = to_utf8(wide);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Covers two-byte characters, a four-byte one that needs a surrogate pair in UTF-16, and a CRLF.
// The literal is split because the following "e" is a hex digit and would be read as part of \x9f.
const std::string sample = "Gr\xc3\xbc\xc3\x9f"
                           "e \xf0\x9f\x98\x80\r\nzwei";

TEST(Win32Clipboard, TextStaysForOtherProgramsAfterTheWrite) {
    Win32Clipboard clipboard;
    ASSERT_TRUE(clipboard.set_text(sample));
    EXPECT_EQ(clipboard_text(), std::optional<std::string>(sample));
    EXPECT_EQ(run_self(L"--print-clipboard"), sample) << "read by another process";
    ASSERT_TRUE(clipboard.set_text(""));
    EXPECT_EQ(clipboard_text(), std::optional<std::string>(""));
}

TEST(Win32Clipboard, ClipboardHeldByAnotherProgramFailsWithTheSentence) {
    Win32Clipboard clipboard;
    ASSERT_TRUE(clipboard.set_text("before"));
    // The two latches bracket the attempt: it starts after the holder has tried to open the
    // clipboard, and the holder keeps it until the attempt is over.
    std::latch opened(1);
    std::latch written(1);
    // Another program's window holds the clipboard open.
    std::thread holder([&] {
        const WindowOwner window(CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0,
                                                 HWND_MESSAGE, nullptr, nullptr, nullptr));
        const bool held = OpenClipboard(window.get()) != FALSE;
        // Counted down even if the open failed, or the test would wait here forever.
        opened.count_down();
        written.wait();
        if (held) {
            CloseClipboard();
        }
    });
    opened.wait();
    const auto refused = clipboard.set_text("after");
    written.count_down();
    // Joined before the assertions, since a failing ASSERT returns at once and destroying a
    // joinable thread ends the whole program.
    holder.join();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "Could not access the clipboard. Your text is still available in the app.");
    EXPECT_EQ(clipboard_text(), std::optional<std::string>("before"));
    EXPECT_TRUE(clipboard.set_text("after")) << "once the other program lets go";
}

TEST(Win32Clipboard, TextThatIsNotUtf8IsRefused) {
    Win32Clipboard clipboard;
    EXPECT_FALSE(clipboard.set_text("\xff\xfe"));
}

} // namespace
} // namespace voxlet::platform

int wmain(int argc, wchar_t** argv) {
    using namespace voxlet::platform;
    if (argc == 2 && std::wstring(argv[1]) == L"--print-clipboard") {
        _setmode(_fileno(stdout), _O_BINARY); // the text's own line ends, untranslated
        std::cout << clipboard_text().value_or("no text") << std::flush;
        return 0;
    }
    // For the check from X11: writes the text and ends, so the text must outlive this process.
    if (argc == 3 && std::wstring(argv[1]) == L"--set-clipboard") {
        Win32Clipboard clipboard;
        return clipboard.set_text(to_utf8(argv[2]).value()) ? 0 : 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
