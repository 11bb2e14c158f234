#include "app/decision_tfd.h"

#include <string>
#include <string_view>
#include <utility>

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

// The patterns as the searches use them, in the text's own characters.
template <typename Char>
struct Patterns {
    std::basic_string<Char> buscar, buscar1, attributeName, location, version, versionm, version11;
};

template <typename Char>
std::basic_string<Char> In(std::u16string_view text) {
    return std::basic_string<Char>(text.begin(), text.end());
}

template <typename Char>
Patterns<Char> Made(const PatronesTfd& k) {
    return {In<Char>(k.sBuscar),  In<Char>(k.sBuscar1),  In<Char>(kAttributeName), In<Char>(QuotedValue(k.sInsertar)),
            In<Char>(k.SVersion), In<Char>(k.SVersionm), In<Char>(QuotedValue(k.SVersion11))};
}

// Whether the schema location is given, in either quote, anywhere from p on.
template <typename Char>
bool HasLocation(std::basic_string_view<Char> text, std::size_t p, const Patterns<Char>& k) {
    for (std::size_t at = text.find(k.attributeName, p); at != text.npos; at = text.find(k.attributeName, at + 1)) {
        std::size_t equals = at + k.attributeName.size();
        if (equals < text.size() && text[equals] == Char('=') &&
            IsQuotedAt(text, equals + 1, std::basic_string_view<Char>(k.location))) {
            return true;
        }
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

Decision Outcome(Resultado resultado) {
    switch (resultado) {
        case Resultado::kPresente: return {resultado, true, {}, {}};
        case Resultado::kReparable: return {resultado, true, kLineaAplicado, {}};
        case Resultado::kSinTfd: return {resultado, false, u"No tiene TFD ", {}};
        case Resultado::kNoEsVersion11: return {resultado, false, u"TFD No es Version 1.1 ", {}};
        case Resultado::kOtraEstructura:
            return {resultado, false, u"No se puede corregir tiene TFD pero diferente estructura ", {}};
    }
    return {resultado, false, {}, {}};
}

// The rule on a text of Char: the repairable opening first, then any stamp.
template <typename Char>
Decision Decide(std::basic_string_view<Char> text, const Patterns<Char>& k) {
    // The opening the rule repairs.
    const std::size_t p = text.find(k.buscar);
    if (p != text.npos) {
        if (HasLocation(text, p, k)) return Outcome(Resultado::kPresente);
        // Inserting would give the tag a second attribute of that name.
        if (TagHasSchemaLocation(text, p, k)) return Outcome(Resultado::kOtraEstructura);
        // Right after the closing quote of the version value.
        Decision repair = Outcome(Resultado::kReparable);
        static const std::u16string insertion = u" " + Patrones1803().sInsertar + u" ";
        repair.ediciones.push_back({p + k.buscar.size(), insertion});
        return repair;
    }
    // Any other stamp.
    const std::size_t q = text.find(k.buscar1);
    if (q == text.npos) return Outcome(Resultado::kSinTfd);
    if (HasLocation(text, q, k)) return Outcome(Resultado::kPresente);
    // Only the stamp's own version counts, not that of a complement after it.
    const std::size_t v = FindVersion(text, q, k);
    if (v != text.npos && !IsQuotedAt(text, v + k.version.size(), std::basic_string_view<Char>(k.version11))) {
        return Outcome(Resultado::kNoEsVersion11);
    }
    return Outcome(Resultado::kOtraEstructura);
}

}  // namespace

const PatronesTfd& Patrones1803() {
    static const PatronesTfd patterns{
        u"<tfd:TimbreFiscalDigital xmlns:xsd=" + Quoted(kXmlSchema) + u" xmlns:xsi=" + Quoted(kXmlSchemaInstance) +
            u" Version=" + Quoted(u"1.1"),
        u"<tfd:TimbreFiscalDigital",
        std::u16string(kAttributeName) + u"=" + Quoted(std::u16string(kTfdNamespace) + u" " + kTfd11Schema),
        u"Version=",
        u"version=",
        Quoted(u"1.1"),
    };
    return patterns;
}

std::u16string Decision::Linea(const std::u16string& afn) const {
    return linea.empty() ? std::u16string() : std::u16string(linea) + afn;
}

Decision Decide1803(std::u16string_view text) {
    static const Patterns<char16_t> patterns = Made<char16_t>(Patrones1803());
    return Decide(text, patterns);
}

Decision Decide1803(std::string_view bytes) {
    static const Patterns<char> patterns = Made<char>(Patrones1803());
    return Decide(bytes, patterns);
}

}  // namespace app
