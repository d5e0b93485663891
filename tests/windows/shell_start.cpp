// The WebView2 shell's start as the program makes it: create the shell, its windows from the
// application's configuration, and run. Without a runtime the shell says so in its dialog and
// this ends with the failure status and the sentence on standard error, as the program does.
#include "app/app_config.h"
#include "platform/windows/shell_webview2.h"

#include <iostream>

int main() {
    using namespace voxlet;
    auto shell = platform::WebView2Shell::create();
    if (!shell) {
        std::cerr << "Voxlet could not start: " << shell.error().text() << "\n";
        return 1;
    }
    if (auto windows = (*shell)->create_windows(app::windows); !windows) {
        std::cerr << "Voxlet could not start: " << windows.error().text() << "\n";
        return 1;
    }
    return (*shell)->run();
}
