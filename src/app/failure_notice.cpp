#include "app/failure_notice.h"

#include "app/app.h"
#include "app/app_config.h"

#include <cstdlib>
#include <string_view>

namespace voxlet::app {

namespace {

// The interface's language: "auto" follows the desktop's language for messages, as the page
// follows the browser's.
bool speaks_german(std::string_view ui_language) {
    if (ui_language != "auto") {
        return ui_language == "de";
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return std::string_view(value).starts_with("de");
        }
    }
    return false;
}

} // namespace

void notify_failure(App& app, const Guarded<settings::Settings>& settings, std::string sentence) {
    // The window's visibility and the notifier belong to the user-interface thread.
    (void)app.shell().post_to_ui([&app, &settings, sentence = std::move(sentence)] {
        const auto visible = app.shell().is_visible(main_window);
        if (visible && *visible) {
            return;
        }
        const bool german = speaks_german(settings.get().ui_language);
        const platform::Notice notice{.title = "Voxlet",
                                      .body = sentence,
                                      .action_label = german ? "Voxlet öffnen" : "Open Voxlet"};
        (void)app.platform().notifier.show(notice, [&app] {
            // A minimised window is brought back too: the person asked to see it.
            (void)app.shell().unminimize(main_window);
            (void)app.shell().show(main_window);
            (void)app.shell().focus(main_window);
        });
    });
}

} // namespace voxlet::app
