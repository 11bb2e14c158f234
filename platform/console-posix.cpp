#include "platform/console.h"

#include <unistd.h>

#include "platform/io-posix.h"
#include "platform/unicode.h"

namespace platform {

// A folder typed or completed by the shell may have a name that is not
// UTF-8; its bytes are kept as the layer keeps them in names.
std::optional<std::vector<std::u16string>> CommandLineArguments(int argc, char** argv) {
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) args.push_back(DecodeUtf8Escaped(argv[i]));
    return args;
}

// Straight to the descriptor: no buffer holds a line back, and a failed write
// is known at once. A name in the line shows as the bytes it has on disk.
bool WriteLine(Stream stream, std::u16string_view line) {
    return WriteAll(stream == Stream::kOutput ? STDOUT_FILENO : STDERR_FILENO, HostBytes(line) + "\n");
}

}  // namespace platform
