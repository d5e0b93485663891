#pragma once

#include "base/guarded.h"
#include "domain/settings.h"

#include <string>

namespace voxlet::app {

class App;

// Tells a person who is not looking at the main window why what they asked for failed: a desktop
// notification with the sentence the main window would show and an action that opens the window.
// Nothing is sent while the main window is visible, since it shows the sentence itself; the action
// speaks the interface language of `settings`, which must outlive the notice. Callable from any
// thread.
void notify_failure(App& app, const Guarded<settings::Settings>& settings, std::string sentence);

} // namespace voxlet::app
