#include "platform/console.h"

#include <cstdio>

#include "platform/unicode.h"

namespace platform {

std::optional<std::vector<std::u16string>> CommandLineArguments(int argc, char** argv) {
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) {
        std::optional<std::u16string> arg = DecodeUtf8(argv[i]);
        if (!arg) return std::nullopt;
        args.push_back(std::move(*arg));
    }
    return args;
}

void WriteLine(Stream stream, std::u16string_view line) {
    std::FILE* file = stream == Stream::kOutput ? stdout : stderr;
    std::string bytes = ToUtf8Lossy(line) + "\n";
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
}

}  // namespace platform
