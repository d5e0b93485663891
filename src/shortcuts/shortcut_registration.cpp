#include "shortcuts/shortcut_registration.h"

#include "app/app.h"
#include "app/events.h"
#include "shortcuts/accelerator.h"

namespace voxlet::shortcuts {

Status apply_shortcut(app::App& app, const std::string& combination,
                      std::function<void(platform::ShortcutState)> on_event) {
    auto& state = app.state();
    state.shortcut_key_down.store(false);
    auto& facility = app.platform().shortcuts;
    if (!facility.unregister_all()) {
        return fail("Could not release the previous shortcut.");
    }
    if (auto reason = facility.unavailable()) {
        // Nothing can be registered here, which is no failure of the settings: the state says
        // so, and the user binds a desktop shortcut to the command line instead.
        const nlohmann::json shortcut_state{
            {"available", false}, {"description", reason->text()}, {"wayland", true}};
        state.shortcut_state.set(shortcut_state);
        (void)app.shell().emit(app::events::shortcut_state, shortcut_state);
        return {};
    }
    const auto accelerator = parse_accelerator(combination);
    if (!accelerator) {
        return fail(unavailable_sentence);
    }
    if (facility.binds_later()) {
        // Stored before the request goes out, so the desktop's answer, however quick, follows it.
        const nlohmann::json waiting{
            {"available", false}, {"description", waiting_sentence}, {"wayland", true}};
        state.shortcut_state.set(waiting);
        (void)app.shell().emit(app::events::shortcut_state, waiting);
    }
    if (auto registered = facility.register_shortcut(*accelerator, std::move(on_event));
        !registered) {
        return fail(unavailable_sentence);
    }
    if (facility.binds_later()) {
        return {};
    }
    const nlohmann::json shortcut_state{
        {"available", true}, {"description", combination}, {"wayland", false}};
    state.shortcut_state.set(shortcut_state);
    (void)app.shell().emit(app::events::shortcut_state, shortcut_state);
    return {};
}

void record_binding(app::App& app, const Result<std::string>& outcome) {
    // Available only once the desktop bound it, described as the desktop describes the trigger,
    // which the user may have chosen differently from the combination in the settings.
    const nlohmann::json shortcut_state{
        {"available", outcome.has_value()},
        {"description", outcome ? *outcome : outcome.error().text()},
        {"wayland", true}};
    app.state().shortcut_state.set(shortcut_state);
    (void)app.shell().emit(app::events::shortcut_state, shortcut_state);
}

} // namespace voxlet::shortcuts
