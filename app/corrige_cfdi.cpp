// The correction command without the window, for scheduled runs: the same
// batch, its lines on standard output as well as in the day's log file.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/activity_log.h"
#include "app/correccion_tfd.h"
#include "app/startup.h"
#include "platform/error.h"
#include "platform/prefix.h"
#include "platform/unicode.h"

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr char kUsageText[] =
    "uso: corrige-cfdi [--prefijo CARPETA] [--recursivo] CARPETA_XML\n"
    "  Verifica o corrige el TimbreFiscalDigital de los archivos *.xml de CARPETA_XML\n"
    "  (una ruta de Windows como C:\\Facturas\\201803, o una ruta de Linux).\n"
    "  --prefijo CARPETA  carpeta del prefijo (unidades y registro)\n"
    "  --recursivo        tambien las subcarpetas\n";

struct Options {
    std::string prefix;
    bool recurse = false;
    std::u16string folder;
};

std::optional<Options> ParseArguments(int argc, char** argv) {
    Options options;
    std::optional<std::string> folder;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--recursivo") {
            options.recurse = true;
        } else if (!optionsEnded && arg == "--prefijo") {
            if (++i == argc || std::string_view(argv[i]).empty()) return std::nullopt;
            options.prefix = argv[i];
        } else if (!optionsEnded && arg.starts_with("--prefijo=") && arg.size() > 10) {
            options.prefix = arg.substr(10);
        } else if (!optionsEnded && arg.starts_with("-") && arg.size() > 1) {
            return std::nullopt;
        } else if (folder) {
            return std::nullopt;
        } else {
            folder = std::string(arg);
        }
    }
    if (!folder) return std::nullopt;
    std::optional<std::u16string> text = platform::DecodeUtf8(*folder);
    if (!text) return std::nullopt;
    options.folder = std::move(*text);
    if (options.prefix.empty()) options.prefix = platform::DefaultPrefixPath();
    return options;
}

void PrintLine(std::FILE* stream, std::u16string_view line) {
    std::string bytes = platform::ToUtf8Lossy(line) + "\n";
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<Options> options = ParseArguments(argc, argv);
    if (!options) {
        std::fputs(kUsageText, stderr);
        return kUsage;
    }
    try {
        app::Arranque(options->prefix);
        app::ActivityLog log;
        log.SetObserver([](const std::u16string& line, bool) { PrintLine(stdout, line); });
        app::CorreccionTfd correccion(log);
        app::CorrigeCarpeta(correccion, log, options->folder, options->recurse);
    } catch (const std::exception& error) {
        PrintLine(stderr, platform::MessageOf(error));
        return kFailed;
    }
    return kDone;
}
