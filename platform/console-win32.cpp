#include "platform/console.h"

#include "platform/handle-win32.h"
#include "platform/unicode.h"

#include <shellapi.h>

namespace platform {

namespace {

// Windows' line break, also between the lines of a text of several, as the C
// runtime writes text: a file or a pipe read on Windows then shows lines. A
// lone surrogate becomes U+FFFD, as UTF-8 for a pipe would have it, so the
// console shows what a file would hold.
std::u16string TextToWrite(std::u16string_view line) {
    std::u16string text;
    text.reserve(line.size() + 2);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char16_t c = line[i];
        if (c == u'\n' && (text.empty() || text.back() != u'\r')) text += u'\r';
        if (IsHighSurrogate(c) && i + 1 < line.size() && IsLowSurrogate(line[i + 1])) {
            text += c;
            text += line[++i];
        } else {
            text += IsHighSurrogate(c) || IsLowSurrogate(c) ? u'\uFFFD' : c;
        }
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
    const std::u16string text = TextToWrite(line);
    DWORD mode;
    if (!::GetConsoleMode(handle, &mode)) return WriteAll(handle, ToUtf8Lossy(text));
    // The console takes UTF-16 whatever its code page, so accents show: the
    // text as it is, wchar_t being UTF-16 there.
    std::u16string_view rest = text;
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
