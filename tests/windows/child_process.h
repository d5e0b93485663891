#pragma once

#include "platform/windows/win32_handles.h"

#include <string>

namespace voxlet::platform::testing_support {

// Runs `command` and gives what it wrote to its standard output. Window messages sent to this
// thread are dispatched while it waits, so the child may talk to windows this thread owns.
inline std::string run_command(std::wstring command, DWORD limit_ms = 60000) {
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
    writer.reset(); // the child holds the only write end now, so the pipe ends with it
    // The pipe closes when the child ends.
    std::string output;
    const DWORD started = GetTickCount();
    for (;;) {
        DWORD available = 0;
        if (PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) == FALSE) {
            break; // closed: the child has ended
        }
        if (available > 0) {
            std::string chunk(available, '\0');
            DWORD got = 0;
            if (ReadFile(read_end, chunk.data(), available, &got, nullptr) == FALSE) {
                break;
            }
            output.append(chunk.data(), got);
            continue;
        }
        if (GetTickCount() - started >= limit_ms) {
            TerminateProcess(process.hProcess, 1);
            return "timed out";
        }
        MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return output;
}

// Runs this test program again with `arguments`.
inline std::string run_self(const std::wstring& arguments) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return run_command(L"\"" + std::wstring(self) + L"\" " + arguments);
}

} // namespace voxlet::platform::testing_support
