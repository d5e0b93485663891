/*
 * Carries an OAuthStore's state from one run to the next through a JSON file. keep_sign_ins()
 * loads and restores first, and only then registers the listener that writes the whole state after
 * a change. A file that cannot be read, parsed or restored is renamed before a save could
 * overwrite it; if the rename fails, the caller gets an error and no listener is registered.
 */
#include "sign_in_file.h"

#include "durable_file.h"

#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

namespace voxlet::service {

namespace fs = std::filesystem;

SignInFile::SignInFile(const fs::path& data_dir) : m_path(data_dir / "sign-ins.json") {}

Result<nlohmann::json> SignInFile::load() const {
    std::error_code error;
    // Only a certain absence counts as nothing saved. If the check itself fails, `error` is set
    // and the read error below is returned.
    if (!fs::exists(m_path, error) && !error) {
        return Result<nlohmann::json>(boost::system::in_place_value, nullptr);
    }
    std::ifstream file(m_path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // An empty file passes this test, because the failed insertion marks `text` and not `file`;
    // the parse below then reports it as damaged.
    if (error || !file) {
        return Result<nlohmann::json>(
            boost::system::in_place_error,
            Sentence{"Could not read the saved sign-ins in " + m_path.string() + "."});
    }
    auto state = nlohmann::json::parse(text.str(), nullptr, false);
    // Parsing without exceptions yields a discarded value on bad input. The object test also
    // refuses a file holding just `null`, which the caller would otherwise take for nothing saved.
    if (state.is_discarded() || !state.is_object()) {
        return Result<nlohmann::json>(
            boost::system::in_place_error,
            Sentence{"The saved sign-ins in " + m_path.string() + " are damaged."});
    }
    return Result<nlohmann::json>(boost::system::in_place_value, std::move(state));
}

Result<fs::path> SignInFile::set_aside() const {
    fs::path aside = m_path;
    aside += ".unreadable";
    std::error_code error;
    fs::rename(m_path, aside, error);
    if (error) {
        return Result<fs::path>(
            boost::system::in_place_error,
            Sentence{"Could not move the unreadable " + m_path.string() + " aside."});
    }
    return Result<fs::path>(boost::system::in_place_value, std::move(aside));
}

Result<void> SignInFile::save(const nlohmann::json& state) const {
    if (!write_file_durably(m_path, state.dump(), 0600)) {
        return Sentence{"Could not save the sign-ins to " + m_path.string() + "."};
    }
    return {};
}

Result<void> keep_sign_ins(const fs::path& data_dir, OAuthStore& store) {
    SignInFile file(data_dir);
    auto saved = file.load();
    std::optional<Sentence> problem;
    if (!saved) {
        // Null means a first run, with nothing to restore and no problem to report.
        problem = saved.error();
    } else if (!saved->is_null() && !store.restore(*saved)) {
        problem = Sentence{"The saved sign-ins in " + file.path().string() + " are damaged."};
    }
    if (problem) {
        // Kept aside rather than overwritten, so nothing is lost; without that, better not start.
        auto aside = file.set_aside();
        if (!aside) {
            return aside.error();
        }
        std::cerr << "voxlet-local-service: " << problem->text << " It was kept as "
                  << aside->string() << "; clients sign in again.\n";
    }
    // `file` is captured by copy because it is local to this function. `store` is captured by
    // reference, which holds because the store itself owns the listener. Registering after the
    // restore keeps the restore from triggering a save through it.
    store.on_change([file, &store] {
        // The sign-in itself has happened; failing to keep it only means a sign-in again after
        // the next restart, so it is reported rather than refused.
        if (auto saved_now = file.save(store.saved_state()); !saved_now) {
            std::cerr << "voxlet-local-service: " << saved_now.error().text << '\n';
        }
    });
    return {};
}

} // namespace voxlet::service
