#include "app/correccion_tfd.h"

#include <string>
#include <string_view>
#include <utility>

#include "platform/codepage.h"
#include "platform/number_text.h"
#include "platform/unicode.h"
#include "support/file_helpers.h"
#include "support/folder_walker.h"

namespace app {

namespace {

constexpr char16_t kXmlSchema[] = u"http://www.w3.org/2001/XMLSchema";
constexpr char16_t kXmlSchemaInstance[] = u"http://www.w3.org/2001/XMLSchema-instance";
constexpr char16_t kTfdNamespace[] = u"http://www.sat.gob.mx/TimbreFiscalDigital";
constexpr char16_t kTfd11Schema[] =
    u"http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd";

constexpr char16_t kAttributeName[] = u"xsi:schemaLocation";

std::u16string Quoted(std::u16string_view text) { return u"\"" + std::u16string(text) + u"\""; }

template <typename Char>
bool IsXmlBlank(Char c) {
    return c == Char(' ') || c == Char('\t') || c == Char('\r') || c == Char('\n');
}

// Whether the tag that starts at p already names the attribute (with some
// other value, or the presence test would have found it).
template <typename Char>
bool TagHasSchemaLocation(std::basic_string_view<Char> text, std::size_t p, std::basic_string_view<Char> name) {
    std::size_t end = text.find(Char('>'), p);
    if (end == text.npos) end = text.size();
    for (std::size_t at = text.find(name, p); at != text.npos && at < end; at = text.find(name, at + 1)) {
        std::size_t after = at + name.size();
        while (after < end && IsXmlBlank(text[after])) ++after;
        if (at > p && IsXmlBlank(text[at - 1]) && after < end && text[after] == Char('=')) return true;
    }
    return false;
}

enum class Outcome { kPresent, kRepairable, kOtherStructure, kNoStamp, kNotVersion11 };

template <typename Char>
struct Patterns {
    std::basic_string_view<Char> buscar, buscar1, insertar, version, versionm, version11, attributeName;
};

// What the rule makes of a text; for a repairable one, where the opening is.
template <typename Char>
std::pair<Outcome, std::size_t> Examine(std::basic_string_view<Char> text, const Patterns<Char>& k) {
    std::size_t p = text.find(k.buscar);
    if (p != text.npos) {
        if (text.find(k.insertar, p) != text.npos) return {Outcome::kPresent, p};
        // Inserting would give the tag a second attribute of that name.
        if (TagHasSchemaLocation(text, p, k.attributeName)) return {Outcome::kOtherStructure, p};
        return {Outcome::kRepairable, p};
    }
    std::size_t q = text.find(k.buscar1);
    if (q == text.npos) return {Outcome::kNoStamp, q};
    if (text.find(k.insertar, q) != text.npos) return {Outcome::kPresent, q};
    std::size_t v = text.find(k.version, q);
    if (v == text.npos) v = text.find(k.versionm, q);
    if (v != text.npos && text.find(k.version11, v) != v + k.version.size()) return {Outcome::kNotVersion11, q};
    return {Outcome::kOtherStructure, q};
}

// The patterns as bytes, when they are all ASCII.
struct BytePatterns {
    std::string buscar, buscar1, insertar, version, versionm, version11, attributeName;
    bool ascii = true;

    std::string Narrow(std::u16string_view text) {
        std::string bytes(text.size(), '\0');
        for (std::size_t i = 0; i < text.size(); ++i) {
            ascii = ascii && text[i] < 0x80;
            bytes[i] = static_cast<char>(text[i]);
        }
        return bytes;
    }
    Patterns<char> Views() const {
        return {buscar, buscar1, insertar, version, versionm, version11, attributeName};
    }
};

}  // namespace

CorreccionTfd::CorreccionTfd(ActivityLog& log)
    : sBuscar(u"<tfd:TimbreFiscalDigital xmlns:xsd=" + Quoted(kXmlSchema) + u" xmlns:xsi=" +
              Quoted(kXmlSchemaInstance) + u" Version=" + Quoted(u"1.1")),
      sBuscar1(u"<tfd:TimbreFiscalDigital"),
      sInsertar(std::u16string(kAttributeName) + u"=" +
                Quoted(std::u16string(kTfdNamespace) + u" " + kTfd11Schema)),
      SVersion(u"Version="),
      SVersionm(u"version="),
      SVersion11(Quoted(u"1.1")),
      log_(log) {}

// Most files need no change. In a file read byte for byte (a single-byte ANSI
// code page) or as UTF-8, an ASCII pattern stands in the bytes just where it stands in
// the text, and line breaks, the only bytes the text list changes, stay
// blanks, so the bytes decide as the text would; only a file to repair, or
// one in UTF-16, is decoded.
bool CorreccionTfd::Correccion1803(const std::u16string& afn) {
    support::FechaHora t = support::LeeFechaArch(afn);
    platform::TextFileBytes file = platform::ReadTextFile(afn);
    std::pair<Outcome, std::size_t> found{Outcome::kRepairable, 0};
    if ((file.encoding == platform::TextEncoding::kAnsi && platform::AnsiKeepsEveryByte()) ||
        file.encoding == platform::TextEncoding::kUtf8) {
        BytePatterns narrow;
        narrow.buscar = narrow.Narrow(sBuscar);
        narrow.buscar1 = narrow.Narrow(sBuscar1);
        narrow.insertar = narrow.Narrow(sInsertar);
        narrow.version = narrow.Narrow(SVersion);
        narrow.versionm = narrow.Narrow(SVersionm);
        narrow.version11 = narrow.Narrow(SVersion11);
        narrow.attributeName = narrow.Narrow(kAttributeName);
        if (narrow.ascii) found = Examine(std::string_view(file.bytes).substr(file.textStart), narrow.Views());
    }
    if (found.first == Outcome::kRepairable) {
        datos.Load(file);
        bufs = datos.Text();
        found = Examine<char16_t>(bufs, {sBuscar, sBuscar1, sInsertar, SVersion, SVersionm, SVersion11,
                                         kAttributeName});
    }
    switch (found.first) {
        case Outcome::kPresent: return true;
        case Outcome::kRepairable: return Repair(afn, found.second, t);
        case Outcome::kOtherStructure:
            log_.log1(u"No se puede corregir tiene TFD pero diferente estructura " + afn);
            return false;
        case Outcome::kNoStamp: log_.log1(u"No tiene TFD " + afn); return false;
        case Outcome::kNotVersion11: log_.log1(u"TFD No es Version 1.1 " + afn); return false;
    }
    return false;
}

bool CorreccionTfd::Repair(const std::u16string& afn, std::size_t p, support::FechaHora t) {
    bufs.insert(p + sBuscar.size(), u" " + sInsertar + u" ");
    log_.log1(u"xsi:schemalocation Aplicado a " + afn);
    datos.SetText(bufs);
    datos.SaveToFile(afn);
    support::PonFechaArch(afn, t);
    return true;
}

void CorrigeCarpeta(CorreccionTfd& correccion, ActivityLog& log, const std::u16string& carpeta, bool recurse) {
    int done = 0;
    int notDone = 0;
    support::ProcesaArchs(
        carpeta, u"*.xml", done, [&](const std::u16string& path) { return correccion.Correccion1803(path); },
        notDone, recurse);
    log.log1(u"Se verificaron o corrigieron " + platform::DecimalText(done) + u" de " +
             platform::DecimalText(done + notDone) + u" archivos de la carpeta " + carpeta);
}

}  // namespace app
