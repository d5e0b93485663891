#pragma once

#include "platform/windows/win32_handles.h"

#include <string>

namespace voxlet::platform::testing_support {

// Runs this test program again with `arguments` and gives what it wrote to its standard output.
// Window messages sent to this thread are dispatched while it waits, so the child may talk to
// windows this thread owns.
inline std::string run_self(const std::wstring& arguments, DWORD limit_ms = 60000) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + arguments;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (CreatePipe(&read_end, &write_end, &inherit, 1 << 16) == FALSE) {
        return "no pipe";
    }
    KernelHandle reader(read_end);
    KernelHandle writer(write_end);
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process) == FALSE) {
        return "no process";
    }
    KernelHandle process_handle(process.hProcess);
    KernelHandle thread_handle(process.hThread);
    writer.reset(); // the child holds the only write end now, so reading ends with it
    const DWORD started = GetTickCount();
    for (;;) {
        const DWORD waited = GetTickCount() - started;
        if (waited >= limit_ms) {
            TerminateProcess(process.hProcess, 1);
            return "timed out";
        }
        const DWORD woke =
            MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, limit_ms - waited, QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0) {
            break;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    std::string output;
    char chunk[512];
    DWORD got = 0;
    while (ReadFile(read_end, chunk, sizeof(chunk), &got, nullptr) != FALSE && got > 0) {
        output.append(chunk, got);
    }
    return output;
}

} // namespace voxlet::platform::testing_support
