// The correction command without the window, for scheduled runs: the same
// batch, its lines on standard output as well as in the day's log file.
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/activity_log.h"
#include "app/correccion_tfd.h"
#include "app/startup.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/startup.h"

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

std::u16string UsageText() {
    return u"uso: corrige-cfdi" + platform::LayerOptionsSynopsis() + u" [--recursivo] CARPETA_XML\n"
           u"  Verifica o corrige el TimbreFiscalDigital de los archivos *.xml de CARPETA_XML\n"
           u"  (una ruta como C:\\Facturas\\201803).\n" +
           platform::LayerOptionsUsage() + u"  --recursivo        tambien las subcarpetas";
}

struct Options {
    bool recurse = false;
    std::u16string folder;
};

std::optional<Options> ParseArguments(int argc, char** argv) {
    std::optional<std::vector<std::u16string>> args = platform::CommandLineArguments(argc, argv);
    if (!args || !platform::TakeLayerOptions(*args)) return std::nullopt;
    Options options;
    std::optional<std::u16string> folder;
    bool optionsEnded = false;
    for (const std::u16string& arg : *args) {
        if (!optionsEnded && arg == u"--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == u"--recursivo") {
            options.recurse = true;
        } else if (!optionsEnded && arg.starts_with(u"-") && arg.size() > 1) {
            return std::nullopt;
        } else if (folder) {
            return std::nullopt;
        } else {
            folder = arg;
        }
    }
    if (!folder) return std::nullopt;
    options.folder = std::move(*folder);
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<Options> options = ParseArguments(argc, argv);
    if (!options) {
        platform::WriteLine(platform::Stream::kError, UsageText());
        return kUsage;
    }
    try {
        app::Arranque();
        app::ActivityLog log;
        log.SetObserver([](const std::u16string& line, bool) { platform::WriteLine(platform::Stream::kOutput, line); });
        app::CorreccionTfd correccion(log);
        app::CorrigeCarpeta(correccion, log, options->folder, options->recurse);
    } catch (const std::exception& error) {
        platform::WriteLine(platform::Stream::kError, platform::MessageOf(error));
        return kFailed;
    }
    return kDone;
}
