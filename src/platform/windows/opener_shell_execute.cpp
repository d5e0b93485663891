#include "platform/windows/opener_shell_execute.h"

#include "platform/windows/wide_text.h"
#include "platform/windows/win32_handles.h"

#include <objbase.h>
#include <shellapi.h>

namespace voxlet::platform {

namespace {

// The shell's handlers may be COM objects, which need an apartment on the calling thread; a
// thread that already has one keeps it.
class ComApartment {
public:
    ComApartment()
        : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComApartment() {
        if (SUCCEEDED(m_result)) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT m_result;
};

bool shell_open(const std::string& uri) {
    const auto wide = to_wide(uri);
    if (!wide || wide->empty()) {
        return false;
    }
    const ComApartment apartment;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // No error dialog of the shell's own (the caller says what failed), and the handler has been
    // started when the call returns, so its outcome is known.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = wide->c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
}

} // namespace

Status ShellExecuteOpener::open(const std::string& uri) {
    if (!shell_open(uri)) {
        return fail("No program could open the address.");
    }
    return {};
}

Status ShellExecuteOpener::open_microphone_settings() {
    if (!shell_open(microphone_settings)) {
        return fail("The microphone privacy settings could not be opened.");
    }
    return {};
}

} // namespace voxlet::platform
