#pragma once

// Starting the batch companion from a Windows test, as a user's shell would.
// CORRIGE_CFDI is the program's path, set by the build.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace companion_win32 {

// A cross build run under Wine names the program by its Linux path, which
// Wine shows as drive Z:.
inline std::wstring ProgramPath() {
    std::u8string path(reinterpret_cast<const char8_t*>(CORRIGE_CFDI));
    if (path.starts_with(u8'/')) path = u8"Z:" + path;
    return std::filesystem::path(path).make_preferred().wstring();
}

// One argument as the program's command-line splitting reads it back.
inline std::wstring Quoted(std::wstring_view arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) return std::wstring(arg);
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

inline HANDLE Inheritable(const wchar_t* path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts the program with args and the given standard output and error: its
// process, nothing when it cannot start.
inline HANDLE Spawn(const std::vector<std::u16string>& args, HANDLE out, HANDLE err) {
    const std::wstring program = ProgramPath();
    std::wstring commandLine = Quoted(program);
    for (const std::u16string& arg : args) commandLine += L" " + Quoted(std::wstring(arg.begin(), arg.end()));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const bool started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          nullptr, &startup, &process);
    if (!started) ADD_FAILURE() << "CreateProcessW failed with " << ::GetLastError();
    if (startup.hStdInput != INVALID_HANDLE_VALUE) ::CloseHandle(startup.hStdInput);
    if (!started) return nullptr;
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

}  // namespace companion_win32
