#include "platform/windows/autostart_run_key.h"

#include "app/app_config.h"
#include "platform/windows/win32_handles.h"

#include <vector>

namespace voxlet::platform {

namespace {

constexpr const char* change_failed =
    "Could not change login startup. Check your system permissions.";
constexpr const char* read_failed = "Could not read the login startup entry.";

} // namespace

RunKeyAutostart::RunKeyAutostart(std::filesystem::path executable, std::wstring value_name)
    : m_executable(std::move(executable)), m_value_name(std::move(value_name)) {}

Result<RunKeyAutostart> RunKeyAutostart::create() {
    // Long paths are rare but allowed; grow the buffer until the whole path fits.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return fail("Could not find the Voxlet program file.");
        }
        if (length < path.size()) {
            const std::wstring name(app::product_name.begin(), app::product_name.end());
            return RunKeyAutostart(std::filesystem::path(std::wstring(path.data(), length)), name);
        }
        path.resize(path.size() * 2);
    }
}

std::wstring RunKeyAutostart::command() const {
    // A path cannot hold a double quote, so quoting it is enough for spaces in folder names.
    return L"\"" + m_executable.wstring() + L"\" --autostart";
}

Result<bool> RunKeyAutostart::is_registered() {
    DWORD bytes = 0;
    LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, run_key, m_value_name.c_str(),
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
        return false;
    }
    if (status != ERROR_SUCCESS) {
        return fail(read_failed);
    }
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    status = RegGetValueW(HKEY_CURRENT_USER, run_key, m_value_name.c_str(),
                          RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                          value.data(), &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
        return false;
    }
    if (status != ERROR_SUCCESS) {
        return fail(read_failed);
    }
    value.resize(value.find(L'\0'));
    return value.find(L"--autostart") != std::wstring::npos;
}

Status RunKeyAutostart::register_at_login() {
    HKEY raw = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, run_key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw,
                        nullptr) != ERROR_SUCCESS) {
        return fail(change_failed);
    }
    const RegistryKey key(raw);
    const std::wstring value = command();
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    if (RegSetValueExW(key.get(), m_value_name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.c_str()), bytes) != ERROR_SUCCESS) {
        return fail(change_failed);
    }
    return {};
}

Status RunKeyAutostart::unregister_at_login() {
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, run_key, m_value_name.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        return fail(change_failed);
    }
    return {};
}

} // namespace voxlet::platform
