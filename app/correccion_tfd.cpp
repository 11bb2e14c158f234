#include "app/correccion_tfd.h"

#include <string>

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

bool IsXmlBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Whether the tag that starts at p already names the attribute (with some
// other value, or the presence test would have found it).
bool TagHasSchemaLocation(const std::u16string& text, std::size_t p) {
    std::size_t end = text.find(u'>', p);
    if (end == std::u16string::npos) end = text.size();
    std::u16string_view name = kAttributeName;
    for (std::size_t at = text.find(name, p); at != std::u16string::npos && at < end;
         at = text.find(name, at + 1)) {
        std::size_t after = at + name.size();
        while (after < end && IsXmlBlank(text[after])) ++after;
        if (at > p && IsXmlBlank(text[at - 1]) && after < end && text[after] == u'=') return true;
    }
    return false;
}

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

bool CorreccionTfd::Correccion1803(const std::u16string& afn) {
    support::FechaHora t = support::LeeFechaArch(afn);
    datos.LoadFromFile(afn);
    bufs = datos.Text();
    std::size_t p = bufs.find(sBuscar);
    if (p != std::u16string::npos) return RepairOpening(afn, p, t);
    std::size_t q = bufs.find(sBuscar1);
    if (q == std::u16string::npos) {
        log_.log1(u"No tiene TFD " + afn);
        return false;
    }
    return RefuseOtherOpening(afn, q);
}

bool CorreccionTfd::RepairOpening(const std::u16string& afn, std::size_t p, support::FechaHora t) {
    if (bufs.find(sInsertar, p) != std::u16string::npos) return true;
    // Inserting would give the tag a second attribute of that name.
    if (TagHasSchemaLocation(bufs, p)) {
        log_.log1(u"No se puede corregir tiene TFD pero diferente estructura " + afn);
        return false;
    }
    bufs.insert(p + sBuscar.size(), u" " + sInsertar + u" ");
    log_.log1(u"xsi:schemalocation Aplicado a " + afn);
    datos.SetText(bufs);
    datos.SaveToFile(afn);
    support::PonFechaArch(afn, t);
    return true;
}

bool CorreccionTfd::RefuseOtherOpening(const std::u16string& afn, std::size_t q) {
    if (bufs.find(sInsertar, q) != std::u16string::npos) return true;
    std::size_t v = bufs.find(SVersion, q);
    if (v == std::u16string::npos) v = bufs.find(SVersionm, q);
    if (v != std::u16string::npos && bufs.find(SVersion11, v) != v + SVersion.size()) {
        log_.log1(u"TFD No es Version 1.1 " + afn);
    } else {
        log_.log1(u"No se puede corregir tiene TFD pero diferente estructura " + afn);
    }
    return false;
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
