// The correction command without the window, for scheduled runs: the same
// batch, its lines on standard output as well as in the day's log file.
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/activity_log.h"
#include "app/completa_ubicaciones.h"
#include "app/correccion_tfd.h"
#include "app/explicacion.h"
#include "app/startup.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/startup.h"
#include "support/path_text.h"

namespace {

// The exit statuses; when several apply, the lowest but 0.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kFolderUnreadable = 3;
constexpr int kOutputLost = 4;
constexpr int kInvoicesLeft = 5;

// status with another that applies as well.
int Also(int status, int other) { return status == kDone ? other : std::min(status, other); }

std::u16string UsageText() {
    return u"uso: corrige-cfdi" + platform::LayerOptionsSynopsis() +
           u" [--recursivo] [--simular] [--completo] [--seguir] CARPETA_XML\n"
           u"     corrige-cfdi --help | --version\n"
           u"  Verifica o corrige el TimbreFiscalDigital de los archivos *.xml de CARPETA_XML\n"
           u"  (una ruta como C:\\Facturas\\201803), o solo la factura que se le da.\n" +
           platform::LayerOptionsUsage() +
           u"  --recursivo        tambien las subcarpetas\n"
           u"  --simular          dice lo que haria, sin escribir archivos, fechas ni bitacora\n"
           u"  --completo         completa el xsi:schemaLocation de cada espacio de nombres del SAT\n"
           u"                     que usa la factura, y corrige sus ubicaciones; solo cambia eso\n"
           u"  --seguir           una factura que no se puede leer o escribir se deja como esta,\n"
           u"                     con su linea, y el lote sigue con las demas\n"
           u"  -h, --help         este texto\n"
           u"  --version          la version\n"
           u"Estado de salida: 0 terminado, 1 error que detuvo el lote, 2 uso incorrecto,\n"
           u"  3 carpeta que no se puede leer, 4 salida estandar incompleta,\n"
           u"  5 terminado con facturas que se dejaron como estaban (--seguir).\n"
           u"  Con --simular, 1 o 5 dicen que el lote real se detendria o dejaria facturas.";
}

struct Command {
    enum class Action { kRun, kHelp, kVersion, kWrong };
    Action action = Action::kRun;
    bool recurse = false;
    bool simulate = false;
    bool complete = false;
    bool goOn = false;
    std::u16string folder;
    std::u16string wrong;  // what was wrong with the command line
};

Command Asking(Command::Action action) {
    Command command;
    command.action = action;
    return command;
}

Command Wrong(std::u16string what) {
    Command command = Asking(Command::Action::kWrong);
    command.wrong = std::move(what);
    return command;
}

// Help and version win over extra operands, as they come after the options.
Command ParseArguments(int argc, char** argv) {
    std::optional<std::vector<std::u16string>> args = platform::CommandLineArguments(argc, argv);
    if (!args) return Wrong(u"no se pueden leer los argumentos");
    if (!platform::TakeLayerOptions(*args)) return Wrong(u"falta el valor de una opcion");
    Command command;
    std::vector<std::u16string> operands;
    bool optionsEnded = false;
    for (const std::u16string& arg : *args) {
        if (optionsEnded || !arg.starts_with(u"-") || arg.size() == 1) {
            operands.push_back(arg);
        } else if (arg == u"--") {
            optionsEnded = true;
        } else if (arg == u"--recursivo") {
            command.recurse = true;
        } else if (arg == u"--simular") {
            command.simulate = true;
        } else if (arg == u"--completo") {
            command.complete = true;
        } else if (arg == u"--seguir") {
            command.goOn = true;
        } else if (arg == u"--help" || arg == u"-h") {
            return Asking(Command::Action::kHelp);
        } else if (arg == u"--version") {
            return Asking(Command::Action::kVersion);
        } else {
            return Wrong(u"opcion desconocida: " + arg);
        }
    }
    if (operands.empty()) return Wrong(u"falta CARPETA_XML");
    if (operands.size() > 1) return Wrong(u"sobra un argumento: " + operands[1]);
    command.folder = std::move(operands.front());
    return command;
}

// An invoice's path as its folder and its name, cut at its last separator.
std::pair<std::u16string, std::u16string> InvoiceAndFolder(const std::u16string& path) {
    const std::size_t last = path.find_last_of(u"\\/:");
    if (last == std::u16string::npos) return {u".", path};
    return {support::WithoutLastSeparator(path.substr(0, last + 1)), path.substr(last + 1)};
}

// status, or the one for lost output when standard output failed and status
// says nothing worse; the failure is said on standard error.
int WithOutput(bool written, int status) {
    if (written) return status;
    platform::WriteLine(platform::Stream::kError,
                        u"La salida quedo incompleta: no se pudo escribir en la salida estandar");
    return Also(status, kOutputLost);
}

// The batch over the folder. Standard output takes the lines until a write to
// it fails; the batch and the day's file go on all the same.
int Run(const Command& command) {
    bool outputLost = false;
    std::u16string met;  // the invoice the error that ended the batch met
    int status = kDone;
    try {
        // A simulation reads no setting, so it detects no registry view and
        // stores none.
        if (command.simulate) {
            platform::StartUp();
        } else {
            app::Arranque();
        }
        app::ActivityLog log;
        log.SetFileLogging(!command.simulate);
        log.SetObserver([&](const std::u16string& line, bool) {
            outputLost = outputLost || !platform::WriteLine(platform::Stream::kOutput, line);
        });
        app::CorreccionTfd correccion(log);
        app::Lote lote(log, command.simulate);
        if (command.goOn) lote.SeguirTrasErrores();
        // Asked before the walk, which sees an unreadable folder as an empty one.
        std::u16string folder = command.folder;
        std::optional<unsigned> unreadable = platform::FolderListingError(folder);
        if (unreadable == platform::kErrorDirectory) {
            // An invoice named instead of its folder: the batch as in its folder, over it alone.
            auto [inFolder, name] = InvoiceAndFolder(folder);
            folder = std::move(inFolder);
            lote.SoloLaFactura(std::move(name));
            unreadable = platform::FolderListingError(folder);
        }
        try {
            if (command.complete) {
                app::CompletaCarpeta(lote, folder, command.recurse);
            } else {
                app::CorrigeCarpeta(correccion, lote, folder, command.recurse);
            }
        } catch (...) {
            met = lote.Factura();
            throw;
        }
        // What a real run would do, in a simulation: stop at the first such
        // invoice, or leave them.
        if (lote.Omitidas() > 0) status = command.goOn ? kInvoicesLeft : kFailed;
        if (unreadable) {
            platform::WriteLine(platform::Stream::kError, u"No se puede leer la carpeta " + folder + u": " +
                                                              platform::SystemErrorText(*unreadable));
            status = Also(status, kFolderUnreadable);
        }
    } catch (const std::exception& error) {
        platform::WriteLine(platform::Stream::kError, platform::MessageOf(error));
        if (!met.empty()) platform::WriteLine(platform::Stream::kError, u"  en " + app::OneLine(met));
        platform::WriteLine(platform::Stream::kError, app::Explicacion(error));
        status = kFailed;
    }
    return WithOutput(!outputLost, status);
}

}  // namespace

int main(int argc, char** argv) {
    Command command = ParseArguments(argc, argv);
    switch (command.action) {
        case Command::Action::kHelp:
            return WithOutput(platform::WriteLine(platform::Stream::kOutput, UsageText()), kDone);
        case Command::Action::kVersion:
            return WithOutput(platform::WriteLine(platform::Stream::kOutput, u"corrige-cfdi " DZ_VERSION), kDone);
        case Command::Action::kWrong:
            platform::WriteLine(platform::Stream::kError, command.wrong + u"\n" + UsageText());
            return kUsage;
        case Command::Action::kRun: break;
    }
    return Run(command);
}
