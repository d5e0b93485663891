/*
 * Starts the peer program as a Windows child process whose standard input is a pipe held by this
 * process and whose standard output and error share one file. The constructor builds the quoted
 * command line, opens the pipe and the file, launches the child, then closes the handles that only
 * the child needs. The process handle and the pipe's write end are kept as integers until the
 * destructor ends the child and closes them.
 */
#include "peer_process.h"

#include <stdexcept>
#include <windows.h>

namespace voxlet::testing {

namespace {

// The folder of this test program, where the build puts the peer program beside it.
std::filesystem::path program_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path that does not fit makes the call return the full buffer size, so only a smaller
        // length means a complete path; otherwise the buffer doubles, 260 to 520 and so on.
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

// One argument as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are escapes only in front of a quote: one backslash before a quote becomes
        // three, while the one in C:\x stays single.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    // The closing quote follows these, so they are doubled; otherwise an argument ending in a
    // backslash would escape that quote and run into the next argument.
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

} // namespace

PeerProcess::PeerProcess(const std::vector<std::string>& arguments,
                         const std::filesystem::path& output) {
    const auto program = program_folder() / VOXLET_TLS_PEER_PROGRAM;
    std::wstring command_line = quoted(program.wstring());
    for (const auto& argument : arguments) {
        command_line += L" " + quoted(std::filesystem::path(argument).wstring());
    }
    // This makes both pipe ends inheritable, so the write end has the flag removed below. A child
    // holding its own copy of that end would never see end of input.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (::CreatePipe(&read_end, &write_end, &inheritable, 0) == 0) {
        throw std::runtime_error("CreatePipe failed");
    }
    ::SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE output_file = ::CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read_end;
    startup.hStdOutput = output_file;
    startup.hStdError = output_file;
    PROCESS_INFORMATION started{};
    const BOOL created =
        output_file != INVALID_HANDLE_VALUE &&
        ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                         CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started) != 0;
    ::CloseHandle(read_end);
    if (output_file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(output_file);
    }
    // The destructor does not run when a constructor throws, so the write end is closed by hand
    // here; the other two handles are already closed.
    if (created == 0) {
        ::CloseHandle(write_end);
        throw std::runtime_error("could not start " + program.string());
    }
    ::CloseHandle(started.hThread);
    m_process = reinterpret_cast<std::intptr_t>(started.hProcess);
    m_input = reinterpret_cast<std::intptr_t>(write_end);
}

PeerProcess::~PeerProcess() {
    // Termination only starts with the first call; the wait ensures the child has really ended
    // before destruction finishes.
    auto* process = reinterpret_cast<HANDLE>(m_process);
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, INFINITE);
    ::CloseHandle(process);
    ::CloseHandle(reinterpret_cast<HANDLE>(m_input));
}

} // namespace voxlet::testing
