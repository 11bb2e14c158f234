#include "app/completa_ubicaciones.h"

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "app/decision_ubicaciones.h"
#include "platform/text_list.h"
#include "platform/whole_file.h"
#include "platform/unicode.h"
#include "support/file_helpers.h"

namespace app {

namespace {

// The decision on the file's text, and the bytes it would be once edited:
// only the edits change, the mark and every other byte stay.
struct Completado {
    DecisionUbicaciones decision;
    std::string bytes;
};

Completado Completed(const platform::TextFileBytes& file, LectorUbicaciones& lector) {
    const std::string_view mark = std::string_view(file.bytes).substr(0, file.textStart);
    const std::string_view text = std::string_view(file.bytes).substr(file.textStart);
    Completado out;
    if (file.encoding == platform::TextEncoding::kUtf16Le || file.encoding == platform::TextEncoding::kUtf16Be) {
        const bool bigEndian = file.encoding == platform::TextEncoding::kUtf16Be;
        const std::u16string units = platform::DecodeUtf16(text, bigEndian);
        out.decision = lector.Decide(units);
        if (!out.decision.ediciones.empty()) {
            out.bytes = std::string(mark) + platform::EncodeUtf16(Aplicadas(units, out.decision.ediciones), bigEndian);
        }
    } else {
        // What the markup needs is ASCII, and stands as such in UTF-8 and the code page.
        out.decision = lector.Decide(text);
        if (!out.decision.ediciones.empty()) out.bytes = std::string(mark) + Aplicadas(text, out.decision.ediciones);
    }
    return out;
}

}  // namespace

bool CompletaUbicaciones(const std::u16string& afn, platform::FileRead read, Lote& lote, LectorUbicaciones& lector) {
    // The time first, as the stamp correction takes it: a file without a
    // time the program can keep ends the batch, one gone since the listing
    // as gone.
    const support::FechaHora t = support::FechaDeLectura(afn, read);
    if (read.error) std::rethrow_exception(read.error);
    const platform::FileVersion version = read.version;
    const Completado done = Completed(platform::TextFileOf(std::move(read.bytes), version), lector);
    const DecisionUbicaciones& decision = done.decision;
    const std::u16string line = decision.Linea(afn, lote.Simulating());
    if (decision.ediciones.empty() || lote.Simulating()) {
        // What the real run would refuse, a simulation foresees.
        if (!decision.ediciones.empty()) platform::CheckRewritable(afn, version);
        if (!line.empty()) lote.Linea(line, afn);
    } else {
        lote.Repara(afn, done.bytes, t, version, line);
    }
    return decision.hecho;
}

void CompletaCarpeta(Lote& lote, const std::u16string& carpeta, bool recurse) {
    LectorUbicaciones lector;
    lote.Recorre(carpeta, recurse, [&](const std::u16string& afn, platform::FileRead read) {
        return CompletaUbicaciones(afn, std::move(read), lote, lector);
    });
}

}  // namespace app
