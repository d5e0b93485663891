#include "platform/windows/paths_known_folder.h"

#include "app/app_config.h"
#include "platform/windows/win32_handles.h"

#include <knownfolders.h>
#include <shlobj.h>

namespace voxlet::platform {

Result<std::filesystem::path> KnownFolderPaths::settings_folder() {
    wchar_t* raw = nullptr;
    const HRESULT found =
        SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &raw);
    // The folder's text is the caller's to free, whether or not the call succeeded.
    const CoTaskText folder(raw);
    if (FAILED(found) || folder == nullptr) {
        return fail("Could not find the settings folder.");
    }
    return std::filesystem::path(folder.get()) / std::string(app::identifier);
}

} // namespace voxlet::platform
