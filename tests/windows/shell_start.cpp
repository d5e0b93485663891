// The WebView2 shell's start as the program makes it: create the shell, its windows from the
// application's configuration, and run. Without a runtime this says so in a dialog titled "Error"
// and ends with the failure status and the sentence on standard error, as the program does.
#include "app/app_config.h"
#include "platform/windows/shell_webview2.h"
#include "platform/windows/wide_text.h"

#include <iostream>
#include <windows.h>

namespace {

int could_not_start(const voxlet::Sentence& why) {
    std::cerr << "Voxlet could not start: " << why.text() << "\n";
    const auto text = voxlet::platform::to_wide(why.text()).value_or(L"");
    MessageBoxW(nullptr, text.c_str(), L"Error", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return 1;
}

} // namespace

int main() {
    using namespace voxlet;
    auto shell = platform::WebView2Shell::create();
    if (!shell) {
        return could_not_start(shell.error());
    }
    if (auto windows = (*shell)->create_windows(app::windows); !windows) {
        return could_not_start(windows.error());
    }
    return (*shell)->run();
}
