#include "platform/console.h"

#include "platform/handle-win32.h"
#include "platform/unicode.h"

#include <shellapi.h>

namespace platform {

namespace {

// Windows' line break, also between the lines of a text of several, as the C
// runtime writes text: a file or a pipe read on Windows then shows lines.
std::u16string WithWindowsBreaks(std::u16string_view line) {
    std::u16string text;
    text.reserve(line.size() + 2);
    for (char16_t c : line) {
        if (c == u'\n' && (text.empty() || text.back() != u'\r')) text += u'\r';
        text += c;
    }
    return text + u"\r\n";
}

}  // namespace

std::optional<std::vector<std::u16string>> CommandLineArguments(int, char**) {
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!args) return std::nullopt;
    std::vector<std::u16string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(FromWide(args[i]));
    ::LocalFree(args);
    return arguments;
}

bool WriteLine(Stream stream, std::u16string_view line) {
    HANDLE handle = ::GetStdHandle(stream == Stream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    // A lone surrogate shows as U+FFFD on either road.
    std::string utf8 = ToUtf8Lossy(WithWindowsBreaks(line));
    DWORD mode;
    if (!::GetConsoleMode(handle, &mode)) return WriteAll(handle, utf8);
    // The console takes UTF-16 whatever its code page, so accents show.
    std::wstring text = Wide(*DecodeUtf8(utf8));
    std::wstring_view rest = text;
    while (!rest.empty()) {
        DWORD written = 0;
        if (!::WriteConsoleW(handle, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) ||
            written == 0) {
            return false;
        }
        rest.remove_prefix(written);
    }
    return true;
}

}  // namespace platform
