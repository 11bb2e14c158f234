#include "app/correccion_tfd.h"

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/codepage.h"
#include "platform/whole_file.h"
#include "platform/text_list.h"
#include "support/file_helpers.h"

namespace app {

namespace {

// Whether the bytes of file stand for its text character for character where
// the rule's patterns are: read byte for byte (a single-byte ANSI code page)
// or as UTF-8, where an ASCII pattern stands in the bytes just where it
// stands in the text. Line breaks, the only bytes the text list changes,
// stay blanks, so the bytes decide as the text would.
bool DecidesOnBytes(const platform::TextFileBytes& file) {
    return (file.encoding == platform::TextEncoding::kAnsi && platform::AnsiKeepsEveryByte()) ||
           file.encoding == platform::TextEncoding::kUtf8;
}

// The bytes the save of the edited text would write, told without decoding
// where they can be, as pieces into file's bytes and inserted (which takes
// the edit's text); nothing where the text must be decoded.
std::optional<std::array<std::string_view, 3>> EditedBytes(const platform::TextFileBytes& file,
                                                           const Decision& decision, std::string& inserted) {
    if (decision.ediciones.size() != 1) return std::nullopt;
    const Edicion& edit = decision.ediciones.front();
    inserted.assign(edit.texto.begin(), edit.texto.end());
    return platform::InsertedInBytes(file, edit.at, inserted);
}

void Apply(std::u16string& text, const Decision& decision) {
    // The last first, so that the positions before it still hold.
    for (auto edit = decision.ediciones.rbegin(); edit != decision.ediciones.rend(); ++edit) {
        text.insert(edit->at, edit->texto);
    }
}

}  // namespace

bool CorreccionTfd::Correccion1803(const std::u16string& afn) {
    Lote lote(log_, false);
    const bool done = lote.Comprueba(afn, [&] { return Correccion1803(afn, platform::ReadFileOnce(afn), lote); });
    lote.Completa();
    return done;
}

bool CorreccionTfd::Correccion1803(const std::u16string& afn, platform::FileRead read, Lote& lote) {
    // One file's text is not kept for the next one, nor past the batch: a
    // big invoice's would hold its memory until then.
    struct Release {
        CorreccionTfd& correccion;
        ~Release() {
            correccion.bufs = std::u16string();
            correccion.datos.SetText(std::u16string());
        }
    } release{*this};
    // 1. The time first, so that a file without a time the program can keep
    // ends the batch whether it needs a repair or not; one gone since the
    // listing says so instead. Taken with the version the bytes are of, it is
    // their text's time: a change since refuses the save.
    const support::FechaHora t = support::FechaDeLectura(afn, read);
    if (read.error) std::rethrow_exception(read.error);
    // 2. and 3. to 5. Most files need no change, and are decided on their
    // bytes; only one to repair, or one in UTF-16, is decoded into bufs.
    platform::TextFileBytes file = platform::TextFileOf(std::move(read.bytes), read.version);
    const std::optional<platform::FileVersion> version = file.version;
    std::optional<Decision> decision;
    if (DecidesOnBytes(file)) {
        decision = Decide1803(std::string_view(file.bytes).substr(file.textStart));
        if (decision->resultado == Resultado::kReparable && !lote.Simulating()) {
            // Most invoices to repair need no decoding either.
            std::string inserted;
            if (const auto pieces = EditedBytes(file, *decision, inserted)) {
                lote.Repara(afn, *pieces, t, version, kLineaAplicado + afn);
                return true;
            }
        }
    }
    if (!decision || decision->resultado == Resultado::kReparable) {
        // The bytes go once decoded, and the text moves: one copy of it at a time.
        datos.Load(std::move(file));
        bufs = datos.TakeText();
        decision = Decide1803(bufs);
    }
    // 4.2. The attribute inserted, the file saved with its time put back
    // and its line logged once it is in place.
    if (decision->resultado == Resultado::kReparable) {
        if (lote.Simulating()) {
            // What the real run would refuse, a simulation foresees.
            platform::CheckRewritable(afn, version);
            lote.Linea(kLineaSeAplicaria + afn, afn);
            return true;
        }
        Apply(bufs, *decision);
        datos.SetText(std::move(bufs));
        lote.Repara(afn, platform::EncodeText(datos.Text(), datos.Encoding()), t, version, kLineaAplicado + afn);
        return true;
    }
    // 4.1, 5.2: nothing to do; 5.1, 5.4, 5.5: the reason.
    if (const std::u16string line = decision->Linea(afn); !line.empty()) lote.Linea(line, afn);
    return decision->hecho;
}

void CorrigeCarpeta(CorreccionTfd& correccion, Lote& lote, const std::u16string& carpeta, bool recurse) {
    lote.Recorre(carpeta, recurse, [&](const std::u16string& afn, platform::FileRead read) {
        return correccion.Correccion1803(afn, std::move(read), lote);
    });
}

}  // namespace app
