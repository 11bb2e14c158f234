#include "app/correccion_tfd.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/codepage.h"
#include "platform/number_text.h"
#include "platform/unicode.h"
#include "platform/whole_file.h"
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

template <typename Char>
bool IsQuote(Char c) {
    return c == Char('"') || c == Char('\'');
}

// The value of an attribute written name="value", without its quotes.
std::u16string_view QuotedValue(std::u16string_view attribute) {
    std::size_t open = attribute.find(u'"');
    return attribute.substr(open + 1, attribute.size() - open - 2);
}

// Whether value stands at `at` between two quotes of the same kind: XML lets
// an attribute take either.
template <typename Char>
bool IsQuotedAt(std::basic_string_view<Char> text, std::size_t at, std::basic_string_view<Char> value) {
    std::size_t close = at + 1 + value.size();
    return close < text.size() && IsQuote(text[at]) && text[close] == text[at] &&
           text.substr(at + 1, value.size()) == value;
}

// The first attribute of the tag that opens at p for which matches(its
// position) holds; npos when none does before the tag's closing '>'. Text
// inside a quoted value is never an attribute, and a '>' there ends nothing.
template <typename Char, typename Match>
std::size_t FindInTag(std::basic_string_view<Char> text, std::size_t p, Match matches) {
    Char quote = 0;
    for (std::size_t i = p; i < text.size(); ++i) {
        Char c = text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (IsQuote(c)) {
            quote = c;
        } else if (c == Char('>')) {
            break;
        } else if (IsXmlBlank(c) && matches(i + 1)) {
            return i + 1;
        }
    }
    return text.npos;
}

enum class Outcome { kPresent, kRepairable, kOtherStructure, kNoStamp, kNotVersion11 };

template <typename Char>
struct Patterns {
    std::basic_string_view<Char> buscar, buscar1, attributeName, location, version, versionm, version11;
};

// Whether the schema location is given, in either quote, anywhere from p on.
template <typename Char>
bool HasLocation(std::basic_string_view<Char> text, std::size_t p, const Patterns<Char>& k) {
    for (std::size_t at = text.find(k.attributeName, p); at != text.npos; at = text.find(k.attributeName, at + 1)) {
        std::size_t equals = at + k.attributeName.size();
        if (equals < text.size() && text[equals] == Char('=') && IsQuotedAt(text, equals + 1, k.location)) return true;
    }
    return false;
}

// Whether the tag that opens at p already names the attribute (with some
// other value, or the presence test would have found it).
template <typename Char>
bool TagHasSchemaLocation(std::basic_string_view<Char> text, std::size_t p, const Patterns<Char>& k) {
    return FindInTag(text, p, [&](std::size_t at) {
               if (text.substr(at, k.attributeName.size()) != k.attributeName) return false;
               std::size_t after = at + k.attributeName.size();
               while (after < text.size() && IsXmlBlank(text[after])) ++after;
               return after < text.size() && text[after] == Char('=');
           }) != text.npos;
}

// Where the version attribute of the tag that opens at q starts; npos without one.
template <typename Char>
std::size_t FindVersion(std::basic_string_view<Char> text, std::size_t q, const Patterns<Char>& k) {
    auto named = [&](std::basic_string_view<Char> name) {
        return [&text, name](std::size_t at) { return text.substr(at, name.size()) == name; };
    };
    std::size_t v = FindInTag(text, q, named(k.version));
    return v != text.npos ? v : FindInTag(text, q, named(k.versionm));
}

// What the rule makes of a text; for a repairable one, where the opening is.
template <typename Char>
std::pair<Outcome, std::size_t> Examine(std::basic_string_view<Char> text, const Patterns<Char>& k) {
    std::size_t p = text.find(k.buscar);
    if (p != text.npos) {
        if (HasLocation(text, p, k)) return {Outcome::kPresent, p};
        // Inserting would give the tag a second attribute of that name.
        if (TagHasSchemaLocation(text, p, k)) return {Outcome::kOtherStructure, p};
        return {Outcome::kRepairable, p};
    }
    std::size_t q = text.find(k.buscar1);
    if (q == text.npos) return {Outcome::kNoStamp, q};
    if (HasLocation(text, q, k)) return {Outcome::kPresent, q};
    // Only the stamp's own version counts, not that of a complement after it.
    std::size_t v = FindVersion(text, q, k);
    if (v != text.npos && !IsQuotedAt(text, v + k.version.size(), k.version11)) return {Outcome::kNotVersion11, q};
    return {Outcome::kOtherStructure, q};
}

// The patterns as bytes, when they are all ASCII.
struct BytePatterns {
    std::string buscar, buscar1, attributeName, location, version, versionm, version11;
    bool ascii = true;

    std::string Narrow(std::u16string_view text) {
        std::string bytes(text.size(), '\0');
        for (std::size_t i = 0; i < text.size(); ++i) {
            ascii = ascii && text[i] < 0x80;
            bytes[i] = static_cast<char>(text[i]);
        }
        return bytes;
    }
    Patterns<char> Views() const { return {buscar, buscar1, attributeName, location, version, versionm, version11}; }
};

}  // namespace

// The patterns as bytes, and the text inserted, made once.
struct CorreccionTfd::Narrow {
    BytePatterns patterns;
    std::string insertion;
};

namespace {

Patterns<char16_t> WidePatterns(const CorreccionTfd& rule) {
    return {rule.sBuscar,  rule.sBuscar1,  kAttributeName,
            QuotedValue(rule.sInsertar), rule.SVersion, rule.SVersionm,
            QuotedValue(rule.SVersion11)};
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
      log_(log),
      narrow_(std::make_unique<Narrow>()) {
    const Patterns<char16_t> wide = WidePatterns(*this);
    BytePatterns& narrow = narrow_->patterns;
    narrow.buscar = narrow.Narrow(wide.buscar);
    narrow.buscar1 = narrow.Narrow(wide.buscar1);
    narrow.attributeName = narrow.Narrow(wide.attributeName);
    narrow.location = narrow.Narrow(wide.location);
    narrow.version = narrow.Narrow(wide.version);
    narrow.versionm = narrow.Narrow(wide.versionm);
    narrow.version11 = narrow.Narrow(wide.version11);
    narrow_->insertion = narrow.Narrow(u" " + sInsertar + u" ");
}

CorreccionTfd::~CorreccionTfd() = default;

// Most files need no change. In a file read byte for byte (a single-byte ANSI
// code page) or as UTF-8, an ASCII pattern stands in the bytes just where it stands in
// the text, and line breaks, the only bytes the text list changes, stay
// blanks, so the bytes decide as the text would; only a file to repair, or
// one in UTF-16, is decoded.
bool CorreccionTfd::Correccion1803(const std::u16string& afn) {
    const bool done = Correccion1803(afn, platform::ReadFileOnce(afn));
    Completa();
    return done;
}

bool CorreccionTfd::Correccion1803(const std::u16string& afn, platform::FileRead read) {
    // One file's text is not kept for the next one, nor past the batch: a
    // big invoice's would hold its memory until then.
    struct Release {
        CorreccionTfd& correccion;
        ~Release() {
            correccion.bufs = std::u16string();
            correccion.datos.SetText(std::u16string());
        }
    } release{*this};
    try {
        // First, so that a file without a time the program can keep ends the
        // batch whether it needs a repair or not. Taken with the version the
        // bytes are of, it is their text's time: a change since refuses the save.
        const support::FechaHora t = support::FechaDeEscritura(read.lastWrite);
        if (read.error) std::rethrow_exception(read.error);
        platform::TextFileBytes file = platform::TextFileOf(std::move(read.bytes), read.version);
        // Undecided until the bytes or the text say.
        std::pair<Outcome, std::size_t> found{Outcome::kRepairable, 0};
        bool byBytes = false;
        const BytePatterns& narrow = narrow_->patterns;
        if (narrow.ascii && ((file.encoding == platform::TextEncoding::kAnsi && platform::AnsiKeepsEveryByte()) ||
                             file.encoding == platform::TextEncoding::kUtf8)) {
            found = Examine(std::string_view(file.bytes).substr(file.textStart), narrow.Views());
            byBytes = true;
        }
        if (byBytes && found.first == Outcome::kRepairable && !simulation_) {
            // Most invoices to repair need no decoding either: the save would
            // give back their bytes with the insertion.
            const std::size_t at = found.second + sBuscar.size();
            if (std::optional<std::string> bytes = platform::InsertedInBytes(file, at, narrow_->insertion)) {
                return SaveRepair(afn, *bytes, t, file.version);
            }
        }
        if (found.first == Outcome::kRepairable) {
            // The bytes go once decoded, and the text moves: one copy of it at a time.
            datos.Load(std::move(file));
            bufs = datos.TakeText();
            found = Examine<char16_t>(bufs, WidePatterns(*this));
        }
        switch (found.first) {
            case Outcome::kPresent: return true;
            case Outcome::kRepairable: return Repair(afn, found.second, t);
            case Outcome::kOtherStructure:
                Linea(u"No se puede corregir tiene TFD pero diferente estructura " + afn, afn);
                return false;
            case Outcome::kNoStamp: Linea(u"No tiene TFD " + afn, afn); return false;
            case Outcome::kNotVersion11: Linea(u"TFD No es Version 1.1 " + afn, afn); return false;
        }
        return false;
    } catch (...) {
        // The invoices before this one come first: theirs is the error, if any.
        Completa();
        throw;
    }
}

bool CorreccionTfd::Repair(const std::u16string& afn, std::size_t p, support::FechaHora t) {
    if (simulation_) {
        Linea(u"xsi:schemalocation Se aplicaria a " + afn, afn);
        return true;
    }
    // In the room the list leaves after the text, and moved back whole.
    bufs.insert(p + sBuscar.size(), u" " + sInsertar + u" ");
    datos.SetText(std::move(bufs));
    // The time goes with the content, so that no kill in between leaves the
    // repaired file with this run's time.
    const std::optional<platform::FileTime> time = support::FileTimeFor(t);
    return Added(afn, [&] { return datos.SaveToBatch(chunk_, afn, time); });
}

bool CorreccionTfd::SaveRepair(const std::u16string& afn, const std::string& bytes, support::FechaHora t,
                               const std::optional<platform::FileVersion>& version) {
    const std::optional<platform::FileTime> time = support::FileTimeFor(t);
    return Added(afn, [&] { return chunk_.Add(afn, bytes, time, version); });
}

bool CorreccionTfd::Added(const std::u16string& afn, const std::function<bool()>& add) {
    if (!add()) {
        // No room beside the repairs waiting: they go first, and free theirs.
        Completa();
        static_cast<void>(add());
    }
    // Logged only once in place: a save refused or cut short must not leave
    // a line that claims the repair.
    waiting_.push_back({u"xsi:schemalocation Aplicado a " + afn, afn, true});
    if (chunk_.Size() >= kChunkFiles || chunk_.Bytes() >= kChunkBytes) Completa();
    return true;
}

void CorreccionTfd::Completa() {
    if (waiting_.empty()) return;
    const std::vector<Waiting> waiting = std::exchange(waiting_, {});
    std::size_t next = 0;  // the first line not logged
    try {
        // Each repair is logged once in place, with the lines of the files
        // after it, before the next one goes: a line that cannot be logged
        // leaves no repair after it unsaid.
        // The time came with the content: the temporary file had it before it
        // took the invoice's name.
        chunk_.Commit([&](std::size_t) {
            seen_ = true;
            do {
                log_.log1(waiting[next].line);
                ++next;
            } while (next < waiting.size() && !waiting[next].repair);
        });
    } catch (...) {
        if (checking_ && next < waiting.size()) *checking_ = waiting[next].file;
        throw;
    }
}

void CorreccionTfd::Linea(const std::u16string& line, const std::u16string& file) {
    if (waiting_.empty()) {
        seen_ = true;
        log_.log1(line);
    } else {
        waiting_.push_back({line, file, false});
    }
}

void CorrigeCarpeta(CorreccionTfd& correccion, ActivityLog& log, const std::u16string& carpeta, bool recurse,
                    std::u16string* checking) {
    int done = 0;
    int notDone = 0;
    correccion.SetChecking(checking);
    try {
        support::ProcesaArchs(
            carpeta, u"*.xml", done,
            [&](const std::u16string& path, platform::FileRead read) {
                if (checking) *checking = path;
                const bool done = correccion.Correccion1803(path, std::move(read));
                if (checking) checking->clear();
                return support::CheckAnswer{done, correccion.TakeSeen()};
            },
            notDone, recurse, [&](const std::u16string& path) { correccion.Linea(kLineaInalcanzable + path); },
            [&](const std::u16string& path) { correccion.Linea(kLineaYaRecorrida + path); },
            // What killed rewrites left behind, in silence; a simulation writes nothing.
            [&](const std::u16string& folder) {
                if (!correccion.Simulating()) platform::RemoveStaleTemporaries(folder);
            },
            [&] { correccion.Completa(); });
    } catch (...) {
        // Only an error outside any check can leave repairs waiting; the
        // invoices before it are completed all the same, and the next batch
        // must not find them.
        correccion.Completa();
        correccion.SetChecking(nullptr);
        throw;
    }
    correccion.SetChecking(nullptr);
    log.log1((correccion.Simulating() ? u"Se verificarian o corregirian " : u"Se verificaron o corrigieron ") +
             platform::DecimalText(done) + u" de " + platform::DecimalText(done + notDone) +
             u" archivos de la carpeta " + carpeta);
}

}  // namespace app
