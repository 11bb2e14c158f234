#include "app/decision_ubicaciones.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/decision_tfd.h"

namespace app {

namespace {

constexpr std::string_view kXsi = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view kXml = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kSat = "http://www.sat.gob.mx/";
constexpr std::string_view kSatSeguro = "https://www.sat.gob.mx/";
constexpr std::string_view kTypo = "schemaLocation";
constexpr std::size_t kNoHay = std::string_view::npos;

template <typename Char>
using View = std::basic_string_view<Char>;
template <typename Char>
using Text = std::basic_string<Char>;

template <typename Char>
bool IsBlank(Char c) {
    return c == Char(' ') || c == Char('\t') || c == Char('\r') || c == Char('\n');
}

// What ends a name: XML's names are checked no further, so that every name
// a parser takes is taken here too.
template <typename Char>
bool EndsName(Char c) {
    return IsBlank(c) || c == Char('/') || c == Char('>') || c == Char('=') || c == Char('<') || c == Char('"') ||
           c == Char('\'') || c == Char('?') || c == Char('!') || c == Char('&') || c == Char(';');
}

template <typename Char>
bool Is(View<Char> text, std::string_view ascii) {
    return text.size() == ascii.size() && std::equal(ascii.begin(), ascii.end(), text.begin(), [](char a, Char b) {
               return Char(static_cast<unsigned char>(a)) == b;
           });
}

template <typename Char>
bool StartsWith(View<Char> text, std::string_view ascii) {
    return text.size() >= ascii.size() && Is(text.substr(0, ascii.size()), ascii);
}

// The SAT's host in either scheme, its letters in either case.
template <typename Char>
bool IsSatUrl(View<Char> text) {
    for (std::string_view host : {kSat, kSatSeguro}) {
        if (text.size() < host.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < host.size() && same; ++i) {
            Char c = text[i];
            if (c >= Char('A') && c <= Char('Z')) c = Char(c - Char('A') + Char('a'));
            same = c == Char(static_cast<unsigned char>(host[i]));
        }
        if (same) return true;
    }
    return false;
}

template <typename Char>
std::string Narrow(View<Char> text) {
    std::string out;
    out.reserve(text.size());
    for (Char c : text) out.push_back(static_cast<char>(c));
    return out;
}

template <typename Char>
bool IsAscii(View<Char> text) {
    return std::all_of(text.begin(), text.end(), [](Char c) { return c > Char(0x20) && c < Char(0x7F); });
}

// Text from the document for a line: printable ASCII, and not too long.
// A character that may go into a value between either quote as it is.
bool IsPlainInValue(char c) {
    return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '"' && c != '\'';
}

template <typename Char>
std::u16string ForLine(View<Char> text) {
    std::u16string out;
    for (Char c : text.substr(0, 80)) {
        out.push_back(c >= Char(0x20) && c < Char(0x7F) ? char16_t(c) : u'?');
    }
    return out;
}

std::u16string Widened(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

template <typename Char>
void AppendCodePoint(std::uint32_t cp, Text<Char>& out) {
    if constexpr (sizeof(Char) == 1) {
        if (cp < 0x80) {
            out.push_back(Char(cp));
        } else if (cp < 0x800) {
            out.push_back(Char(0xC0 | (cp >> 6)));
            out.push_back(Char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(Char(0xE0 | (cp >> 12)));
            out.push_back(Char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(Char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(Char(0xF0 | (cp >> 18)));
            out.push_back(Char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(Char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(Char(0x80 | (cp & 0x3F)));
        }
    } else if (cp < 0x10000) {
        out.push_back(Char(cp));
    } else {
        out.push_back(Char(0xD800 + ((cp - 0x10000) >> 10)));
        out.push_back(Char(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
}

// An attribute's value as a parser gives it: references replaced, each
// line end and blank one space. Nothing for a reference it cannot replace.
template <typename Char>
std::optional<Text<Char>> Normalized(View<Char> raw) {
    Text<Char> out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const Char c = raw[i];
        if (c == Char('\r')) {
            if (i + 1 < raw.size() && raw[i + 1] == Char('\n')) ++i;
            out.push_back(Char(' '));
        } else if (IsBlank(c)) {
            out.push_back(Char(' '));
        } else if (c != Char('&')) {
            out.push_back(c);
        } else {
            const std::size_t end = raw.find(Char(';'), i);
            if (end == kNoHay) return std::nullopt;
            const View<Char> name = raw.substr(i + 1, end - i - 1);
            if (Is(name, "lt")) {
                out.push_back(Char('<'));
            } else if (Is(name, "gt")) {
                out.push_back(Char('>'));
            } else if (Is(name, "amp")) {
                out.push_back(Char('&'));
            } else if (Is(name, "quot")) {
                out.push_back(Char('"'));
            } else if (Is(name, "apos")) {
                out.push_back(Char('\''));
            } else if (name.size() >= 2 && name[0] == Char('#')) {
                const bool hex = name[1] == Char('x');
                std::uint32_t cp = 0;
                const View<Char> digits = name.substr(hex ? 2 : 1);
                if (digits.empty() || digits.size() > 8) return std::nullopt;
                for (Char d : digits) {
                    int value = -1;
                    if (d >= Char('0') && d <= Char('9')) value = int(d - Char('0'));
                    if (hex && d >= Char('a') && d <= Char('f')) value = int(d - Char('a')) + 10;
                    if (hex && d >= Char('A') && d <= Char('F')) value = int(d - Char('A')) + 10;
                    if (value < 0) return std::nullopt;
                    cp = cp * (hex ? 16 : 10) + std::uint32_t(value);
                }
                const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                                     (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
                if (!allowed) return std::nullopt;
                AppendCodePoint(cp, out);
            } else {
                return std::nullopt;
            }
            i = end;
        }
    }
    return out;
}

// A whitespace-separated word of a value, and where it stands in the document.
template <typename Char>
struct Token {
    View<Char> text;
    std::size_t at;
};

// A namespace in use: what the program knows of it, and where its pair can go.
struct Uso {
    std::string espacio;
    std::size_t fila = 0;  // first row of the table; filas = 0 for none
    std::size_t filas = 0;
    bool conVersion = false;  // an element of it was met, with its version
    std::string version;
    bool versionDada = false;
    std::vector<std::size_t> lugares;  // elements that use it, in order, up to one that can take the pair
    bool buscando = true;
};

// An element whose start tag may be edited.
template <typename Char>
struct Lugar {
    std::size_t tag;         // its '<'
    std::size_t tras;        // after its last attribute, or its name
    bool semilla;            // it opens as the stamp rule's known opening
    View<Char> prefijoXsi;   // bound to the schema-instance namespace here; empty for none
    bool xsiLibre;           // xsi is bound to nothing here
    std::size_t real = kNoHay;   // its xsi:schemaLocation, as an index of ubicaciones
    std::size_t errata = kNoHay; // its xmlns:schemaLocation
    std::vector<std::size_t> agregar;  // the usos whose pair goes here
};

// An xsi:schemaLocation, or the typo that stands for one.
template <typename Char>
struct Ubicaciones {
    std::size_t lugar;
    std::size_t nombre;      // where the attribute's name starts
    std::size_t antes;       // where the blanks before it start
    std::size_t valor;       // after its opening quote
    std::size_t fin;         // its closing quote
    bool referencias;        // the value holds references: its words do not stand in the document
    std::size_t primero;     // its words in tokens
    std::size_t cuantos;
    bool errata;
};

template <typename Char>
struct Atributo {
    View<Char> nombre;
    std::size_t antes, at, valor, fin;
};

template <typename Char>
struct Enlace {
    View<Char> prefijo;
    View<Char> espacio;
    int uso;  // -1 not yet looked at, -2 not the SAT's
};

template <typename Char>
class Lector {
public:
    explicit Lector(View<Char> text) : t_(text) {}

    DecisionUbicaciones Decide() {
        DecisionUbicaciones d;
        d.falta = Lee();
        if (d.falta == Falta::kNinguna) {
            for (const Uso& uso : usos_) d.usados.push_back(uso.espacio);
            if (usos_.empty()) d.falta = Falta::kSinEspacioSat;
        }
        if (d.falta == Falta::kNinguna) d.falta = Completa(d);
        if (d.falta != Falta::kNinguna) {
            d.hecho = false;
            d.ediciones.clear();
            d.agregados.clear();
            d.corregidos.clear();
            d.renombrado = false;
            d.motivo = Motivo(d.falta);
        }
        return d;
    }

private:
    // Reads the document to its end; the uses, places and pairs it finds.
    Falta Lee() {
        std::size_t pos = 0;
        bool raiz = false;
        while (true) {
            const std::size_t lt = t_.find(Char('<'), pos);
            if (lt == kNoHay) break;
            const View<Char> rest = t_.substr(lt);
            std::size_t end;
            if (StartsWith(rest, "<?")) {
                end = Skip(lt + 2, "?>");
            } else if (StartsWith(rest, "<!--")) {
                end = Skip(lt + 4, "-->");
            } else if (StartsWith(rest, "<![CDATA[")) {
                if (abiertos_.empty()) return Falta::kMalFormado;
                end = Skip(lt + 9, "]]>");
            } else if (StartsWith(rest, "<!DOCTYPE")) {
                if (raiz || doctype_) return Falta::kMalFormado;
                doctype_ = true;
                Falta falta = Doctype(lt + 9, end);
                if (falta != Falta::kNinguna) return falta;
            } else if (StartsWith(rest, "</")) {
                if (abiertos_.empty()) return Falta::kMalFormado;
                std::size_t i = lt + 2;
                const View<Char> name = Name(i);
                while (i < t_.size() && IsBlank(t_[i])) ++i;
                if (i >= t_.size() || t_[i] != Char('>') || name != abiertos_.back().first) return Falta::kMalFormado;
                enlaces_.resize(abiertos_.back().second);
                abiertos_.pop_back();
                end = i + 1;
            } else {
                if (raiz && abiertos_.empty()) return Falta::kMalFormado;
                raiz = true;
                Falta falta = StartTag(lt, end);
                if (falta != Falta::kNinguna) return falta;
            }
            if (end == kNoHay) return Falta::kMalFormado;
            pos = end;
        }
        return raiz && abiertos_.empty() ? Falta::kNinguna : Falta::kMalFormado;
    }

    // Past the first `close` from `from`; npos for none.
    std::size_t Skip(std::size_t from, std::string_view close) const {
        const Text<Char> pattern(close.begin(), close.end());
        const std::size_t at = t_.find(pattern, from);
        return at == kNoHay ? kNoHay : at + close.size();
    }

    View<Char> Name(std::size_t& i) const {
        const std::size_t start = i;
        while (i < t_.size() && !EndsName(t_[i])) ++i;
        return t_.substr(start, i - start);
    }

    // A DOCTYPE is passed over, unless it declares entities or attributes
    // (defaults that may bind a namespace) a parser would act on.
    Falta Doctype(std::size_t i, std::size_t& end) const {
        bool subset = false;
        for (; i < t_.size(); ++i) {
            const Char c = t_[i];
            if (c == Char('"') || c == Char('\'')) {
                i = t_.find(c, i + 1);
                if (i == kNoHay) return Falta::kMalFormado;
            } else if (!subset && c == Char('[')) {
                subset = true;
            } else if (subset && c == Char(']')) {
                subset = false;
            } else if (subset && StartsWith(t_.substr(i), "<!--")) {
                i = Skip(i + 4, "-->");
                if (i == kNoHay) return Falta::kMalFormado;
                --i;
            } else if (subset && StartsWith(t_.substr(i), "<?")) {
                i = Skip(i + 2, "?>");
                if (i == kNoHay) return Falta::kMalFormado;
                --i;
            } else if (subset && (StartsWith(t_.substr(i), "<!ENTITY") || StartsWith(t_.substr(i), "<!ATTLIST"))) {
                return Falta::kDoctype;
            } else if (!subset && c == Char('>')) {
                end = i + 1;
                return Falta::kNinguna;
            }
        }
        return Falta::kMalFormado;
    }

    // A value as the parser gives it; nothing for a reference it cannot
    // replace. Kept for the document's life, so that views of it hold.
    std::optional<View<Char>> Value(const Atributo<Char>& a) {
        const View<Char> raw = t_.substr(a.valor, a.fin - a.valor);
        const bool plain = std::none_of(raw.begin(), raw.end(), [](Char c) {
            return c == Char('&') || c == Char('\t') || c == Char('\r') || c == Char('\n');
        });
        if (plain) return raw;
        std::optional<Text<Char>> value = Normalized(raw);
        if (!value) return std::nullopt;
        return View<Char>(valores_.emplace_back(std::move(*value)));
    }

    // The namespace prefix p is bound to here; nothing when it is bound to none.
    Enlace<Char>* Bound(View<Char> prefijo) {
        for (auto e = enlaces_.rbegin(); e != enlaces_.rend(); ++e) {
            if (e->prefijo == prefijo) return e->espacio.empty() ? nullptr : &*e;
        }
        return nullptr;
    }

    Falta StartTag(std::size_t lt, std::size_t& end) {
        std::size_t i = lt + 1;
        const View<Char> name = Name(i);
        if (name.empty()) return Falta::kMalFormado;
        atributos_.clear();
        bool vacio = false;
        std::size_t tras = i;
        while (true) {
            const std::size_t antes = i;
            while (i < t_.size() && IsBlank(t_[i])) ++i;
            if (i >= t_.size()) return Falta::kMalFormado;
            if (t_[i] == Char('>')) break;
            if (t_[i] == Char('/')) {
                if (i + 1 >= t_.size() || t_[i + 1] != Char('>')) return Falta::kMalFormado;
                vacio = true;
                ++i;
                break;
            }
            if (i == antes) return Falta::kMalFormado;
            const std::size_t at = i;
            const View<Char> nombre = Name(i);
            if (nombre.empty()) return Falta::kMalFormado;
            while (i < t_.size() && IsBlank(t_[i])) ++i;
            if (i >= t_.size() || t_[i] != Char('=')) return Falta::kMalFormado;
            ++i;
            while (i < t_.size() && IsBlank(t_[i])) ++i;
            if (i >= t_.size() || (t_[i] != Char('"') && t_[i] != Char('\''))) return Falta::kMalFormado;
            const std::size_t fin = t_.find(t_[i], i + 1);
            if (fin == kNoHay) return Falta::kMalFormado;
            if (t_.substr(i + 1, fin - i - 1).find(Char('<')) != kNoHay) return Falta::kMalFormado;
            atributos_.push_back({nombre, antes, at, i + 1, fin});
            i = fin + 1;
            tras = i;
        }
        end = i + 1;
        const std::size_t marca = enlaces_.size();
        if (Falta falta = Declarations(); falta != Falta::kNinguna) return falta;
        if (Falta falta = Uses(lt, tras, name); falta != Falta::kNinguna) return falta;
        if (vacio) {
            enlaces_.resize(marca);
        } else {
            abiertos_.emplace_back(name, marca);
        }
        return Falta::kNinguna;
    }

    // The tag's namespace declarations, in scope for all of it.
    Falta Declarations() {
        for (const Atributo<Char>& a : atributos_) {
            View<Char> prefijo;
            if (Is(a.nombre, "xmlns")) {
                prefijo = {};
            } else if (StartsWith(a.nombre, "xmlns:")) {
                prefijo = a.nombre.substr(6);
                if (prefijo.empty() || prefijo.find(Char(':')) != kNoHay || Is(prefijo, "xmlns")) {
                    return Falta::kMalFormado;
                }
            } else {
                continue;
            }
            const std::optional<View<Char>> espacio = Value(a);
            if (!espacio) return doctype_ ? Falta::kDoctype : Falta::kMalFormado;
            // An empty name takes a prefix back, which only the default may do.
            if (espacio->empty() && !prefijo.empty()) return Falta::kMalFormado;
            if (Is(prefijo, "xml") != Is(*espacio, kXml)) return Falta::kMalFormado;
            enlaces_.push_back({prefijo, *espacio, -1});
        }
        return Falta::kNinguna;
    }

    // The namespace of a qualified name; nullptr for none (an unprefixed
    // attribute, or an unprefixed element outside any default). Raises
    // nothing: a prefix bound to nothing is the caller's to refuse.
    std::optional<Enlace<Char>*> Resolve(View<Char> qname, bool element, bool& unbound) {
        unbound = false;
        const std::size_t colon = qname.find(Char(':'));
        if (colon == kNoHay) return element ? Bound({}) : nullptr;
        const View<Char> prefijo = qname.substr(0, colon);
        const View<Char> local = qname.substr(colon + 1);
        if (prefijo.empty() || local.empty() || local.find(Char(':')) != kNoHay) return std::nullopt;
        if (Is(prefijo, "schemaLocation")) errataUsada_ = true;
        if (Is(prefijo, "xml")) return nullptr;
        Enlace<Char>* enlace = Bound(prefijo);
        if (!enlace) unbound = true;
        return enlace;
    }

    // The SAT's namespace uses, and the place for their pairs, of the tag at lt.
    Falta Uses(std::size_t lt, std::size_t tras, View<Char> name) {
        std::size_t lugar = kNoHay;
        auto place = [&]() {
            if (lugar == kNoHay) {
                lugar = lugares_.size();
                lugares_.push_back(Place(lt, tras));
            }
            return lugar;
        };
        bool unbound = false;
        std::optional<Enlace<Char>*> espacio = Resolve(name, true, unbound);
        if (!espacio || unbound) return Falta::kMalFormado;
        std::size_t real = kNoHay;
        std::size_t errata = kNoHay;
        for (const Atributo<Char>& a : atributos_) {
            if (Is(a.nombre, "xmlns:schemaLocation")) {
                errata = Words(a, place(), true);
                if (errata == kNoHay) return doctype_ ? Falta::kDoctype : Falta::kMalFormado;
                continue;
            }
            if (Is(a.nombre, "xmlns") || StartsWith(a.nombre, "xmlns:")) continue;
            std::optional<Enlace<Char>*> suyo = Resolve(a.nombre, false, unbound);
            if (!suyo || unbound) return Falta::kMalFormado;
            if (*suyo && Is((*suyo)->espacio, kXsi) && Is(a.nombre.substr(a.nombre.find(Char(':')) + 1), kTypo)) {
                real = Words(a, place(), false);
                if (real == kNoHay) return doctype_ ? Falta::kDoctype : Falta::kMalFormado;
            }
        }
        if (real != kNoHay) lugares_[lugar].real = real;
        if (errata != kNoHay) lugares_[lugar].errata = errata;
        // The element first: its version is its namespace's.
        if (*espacio) Use(**espacio, true, place);
        for (const Atributo<Char>& a : atributos_) {
            if (Is(a.nombre, "xmlns") || StartsWith(a.nombre, "xmlns:") || a.nombre.find(Char(':')) == kNoHay) {
                continue;
            }
            std::optional<Enlace<Char>*> suyo = Resolve(a.nombre, false, unbound);
            if (*suyo) Use(**suyo, false, place);
        }
        return Falta::kNinguna;
    }

    template <typename Where>
    void Use(Enlace<Char>& enlace, bool element, Where& place) {
        int& uso = enlace.uso;
        if (uso == -1) uso = Find(enlace.espacio);
        if (uso < 0) return;
        Uso& u = usos_[std::size_t(uso)];
        if (element && !u.conVersion) {
            u.conVersion = true;
            for (std::string_view name : {"Version", "version"}) {
                auto a = std::find_if(atributos_.begin(), atributos_.end(),
                                      [&](const Atributo<Char>& x) { return Is(x.nombre, name); });
                if (a == atributos_.end()) continue;
                std::optional<View<Char>> value = Value(*a);
                u.version = value ? Narrow(*value) : std::string("?");
                u.versionDada = true;
                break;
            }
        }
        if (!u.buscando) return;
        const std::size_t lugar = place();
        if (!u.lugares.empty() && u.lugares.back() == lugar) return;
        u.lugares.push_back(lugar);
        u.buscando = !Takes(lugares_[lugar]);
    }

    // The index of the SAT's namespace in usos_, added at its first use; -2
    // for a namespace not the SAT's.
    int Find(View<Char> espacio) {
        if (!StartsWith(espacio, kSat)) return -2;
        for (std::size_t i = 0; i < usos_.size(); ++i) {
            if (Is(espacio, usos_[i].espacio)) return int(i);
        }
        Uso u;
        u.espacio = Narrow(espacio);
        const auto table = UbicacionesSat();
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (table[i].espacio != u.espacio) continue;
            if (u.filas == 0) u.fila = i;
            ++u.filas;
        }
        usos_.push_back(std::move(u));
        return int(usos_.size() - 1);
    }

    Lugar<Char> Place(std::size_t lt, std::size_t tras) {
        static const Text<Char> semilla(Patrones1803().sBuscar.begin(), Patrones1803().sBuscar.end());
        Lugar<Char> lugar{lt, tras, t_.substr(lt).starts_with(semilla), {}, false, kNoHay, kNoHay, {}};
        Enlace<Char>* xsi = nullptr;
        for (auto e = enlaces_.rbegin(); e != enlaces_.rend() && !xsi; ++e) {
            if (Is(e->espacio, kXsi) && IsAscii(e->prefijo) && !e->prefijo.empty() && Bound(e->prefijo) == &*e) {
                xsi = &*e;
            }
        }
        static const Text<Char> usual(u"xsi", u"xsi" + 3);
        Enlace<Char>* suyo = Bound(usual);
        if (suyo && Is(suyo->espacio, kXsi)) xsi = suyo;
        if (xsi) lugar.prefijoXsi = xsi->prefijo;
        lugar.xsiLibre = suyo == nullptr;
        return lugar;
    }

    // Whether a pair can go on the element: its value, if it has one, is
    // words in pairs.
    bool Takes(const Lugar<Char>& lugar) const {
        std::size_t words = 0;
        bool any = false;
        for (std::size_t u : {lugar.real, lugar.errata}) {
            if (u == kNoHay || (ubicaciones_[u].errata && errataUsada_)) continue;
            any = true;
            if (ubicaciones_[u].cuantos % 2 != 0) return false;
            words += ubicaciones_[u].cuantos;
        }
        return !any || words % 2 == 0;
    }

    // The words of a schema location value into tokens_; npos when its
    // references cannot be replaced.
    std::size_t Words(const Atributo<Char>& a, std::size_t lugar, bool errata) {
        const std::optional<View<Char>> value = Value(a);
        if (!value) return kNoHay;
        const bool referencias = value->data() < t_.data() || value->data() >= t_.data() + t_.size();
        Ubicaciones<Char> u{lugar, a.at, a.antes, a.valor, a.fin, referencias, tokens_.size(), 0, errata};
        std::size_t i = 0;
        while (i < value->size()) {
            while (i < value->size() && IsBlank((*value)[i])) ++i;
            const std::size_t start = i;
            while (i < value->size() && !IsBlank((*value)[i])) ++i;
            if (i == start) break;
            tokens_.push_back({value->substr(start, i - start), referencias ? kNoHay : a.valor + start});
            ++u.cuantos;
        }
        ubicaciones_.push_back(u);
        return ubicaciones_.size() - 1;
    }

    // The row of the table for the namespace as the document declares it;
    // the reason when there is none.
    std::optional<const UbicacionSat*> Row(const Uso& u, Falta& falta) const {
        const auto table = UbicacionesSat();
        if (u.filas == 0) {
            falta = Falta::kSinUbicacionConocida;
            return std::nullopt;
        }
        if (u.filas == 1) return &table[u.fila];
        if (!u.versionDada) {
            falta = Falta::kSinVersion;
            return std::nullopt;
        }
        for (std::size_t i = u.fila; i < u.fila + u.filas; ++i) {
            if (table[i].version == u.version) return &table[i];
        }
        falta = Falta::kVersionDesconocida;
        return std::nullopt;
    }

    bool Counts(const Ubicaciones<Char>& u) const {
        return !(u.errata && errataUsada_) && u.cuantos % 2 == 0;
    }

    Falta Fail(Falta falta, const Uso& u) {
        espacioFalta_ = u.espacio;
        versionFalta_ = u.version;
        return falta;
    }

    // The edits that complete the document.
    Falta Completa(DecisionUbicaciones& d) {
        // The canonical text of each word to correct, by token.
        std::vector<std::pair<std::size_t, std::string_view>> correcciones;
        for (const Uso& u : usos_) {
            bool paired = false;
            std::vector<std::size_t> wrong;
            for (const Ubicaciones<Char>& ub : ubicaciones_) {
                if (!Counts(ub)) continue;
                for (std::size_t k = ub.primero; k + 1 < ub.primero + ub.cuantos; k += 2) {
                    if (!Is(tokens_[k].text, u.espacio)) continue;
                    paired = true;
                    if (IsSatUrl(tokens_[k + 1].text)) wrong.push_back(k + 1);
                }
            }
            Falta falta = Falta::kNinguna;
            const std::optional<const UbicacionSat*> row = Row(u, falta);
            bool corrected = false;
            for (std::size_t k : wrong) {
                const View<Char> loc = tokens_[k].text;
                if (row && Is(loc, (*row)->ubicacion)) continue;
                if (!row) {
                    if (u.filas == 0) continue;  // the SAT's, but not known here: left as it is
                    const auto table = UbicacionesSat();
                    const bool one = std::any_of(table.begin() + std::ptrdiff_t(u.fila),
                                                 table.begin() + std::ptrdiff_t(u.fila + u.filas),
                                                 [&](const UbicacionSat& r) { return Is(loc, r.ubicacion); });
                    if (one) continue;
                    return Fail(falta, u);
                }
                if (tokens_[k].at == kNoHay) return Fail(Falta::kReferencias, u);
                correcciones.emplace_back(k, (*row)->ubicacion);
                corrected = true;
            }
            if (corrected) d.corregidos.push_back(u.espacio);
            if (paired) continue;
            if (!row) return Fail(falta, u);
            auto lugar = std::find_if(u.lugares.begin(), u.lugares.end(),
                                      [&](std::size_t l) { return Takes(lugares_[l]); });
            if (lugar == u.lugares.end()) return Fail(Falta::kValorImpar, u);
            lugares_[*lugar].agregar.push_back(std::size_t(&u - usos_.data()));
            d.agregados.push_back(u.espacio);
        }
        return Edits(d, correcciones);
    }

    // The words of a value as they will read, corrections made.
    std::string Said(const Ubicaciones<Char>& u,
                     const std::vector<std::pair<std::size_t, std::string_view>>& correcciones) const {
        std::string out;
        for (std::size_t k = u.primero; k < u.primero + u.cuantos; ++k) {
            auto c = std::find_if(correcciones.begin(), correcciones.end(), [k](const auto& x) { return x.first == k; });
            out += " ";
            out += c != correcciones.end() ? std::string(c->second) : Narrow(tokens_[k].text);
        }
        return out;
    }

    Falta Edits(DecisionUbicaciones& d, const std::vector<std::pair<std::size_t, std::string_view>>& correcciones) {
        std::vector<std::size_t> moved;  // tokens of a typo merged into its element's value
        for (Lugar<Char>& lugar : lugares_) {
            std::string pairs;
            for (std::size_t u : lugar.agregar) {
                Falta falta = Falta::kNinguna;
                pairs += " " + usos_[u].espacio + " " + std::string((*Row(usos_[u], falta))->ubicacion);
            }
            const bool renames = lugar.errata != kNoHay && !errataUsada_;
            std::size_t value = lugar.real;
            if (renames) {
                const Ubicaciones<Char>& typo = ubicaciones_[lugar.errata];
                d.renombrado = true;
                if (lugar.real != kNoHay) {
                    // Merged into the value the element has: its words move there.
                    if (!Counts(ubicaciones_[lugar.real]) || !Counts(typo)) return Falta::kValorImpar;
                    const std::string said = Said(typo, correcciones);
                    if (!std::all_of(said.begin(), said.end(), IsPlainInValue)) return Falta::kReferencias;
                    for (std::size_t k = typo.primero; k < typo.primero + typo.cuantos; ++k) moved.push_back(k);
                    d.ediciones.push_back({typo.antes, typo.fin + 1 - typo.antes, ""});
                    pairs = said + pairs;
                } else {
                    std::string name;
                    if (!lugar.prefijoXsi.empty()) {
                        name = Narrow(lugar.prefijoXsi);
                        d.ediciones.push_back({typo.nombre, 5, name});
                    } else if (lugar.xsiLibre) {
                        d.ediciones.push_back(
                            {typo.nombre, 20, "xmlns:xsi=\"" + std::string(kXsi) + "\" xsi:schemaLocation"});
                    } else {
                        return Falta::kXsiAjeno;
                    }
                    value = lugar.errata;
                }
            }
            if (pairs.empty()) continue;
            if (value != kNoHay) {
                d.ediciones.push_back({ubicaciones_[value].fin, 0, pairs});
            } else if (lugar.semilla) {
                // As the stamp rule inserts it: right after the version, a blank on either side.
                d.ediciones.push_back({lugar.tag + Patrones1803().sBuscar.size(), 0,
                                       " xsi:schemaLocation=\"" + pairs.substr(1) + "\" "});
            } else if (!lugar.prefijoXsi.empty()) {
                d.ediciones.push_back(
                    {lugar.tras, 0, " " + Narrow(lugar.prefijoXsi) + ":schemaLocation=\"" + pairs.substr(1) + "\""});
            } else if (lugar.xsiLibre) {
                d.ediciones.push_back({lugar.tras, 0,
                                       " xmlns:xsi=\"" + std::string(kXsi) + "\" xsi:schemaLocation=\"" +
                                           pairs.substr(1) + "\""});
            } else {
                return Falta::kXsiAjeno;
            }
        }
        for (const auto& [k, text] : correcciones) {
            if (std::find(moved.begin(), moved.end(), k) != moved.end()) continue;
            d.ediciones.push_back({tokens_[k].at, tokens_[k].text.size(), std::string(text)});
        }
        std::sort(d.ediciones.begin(), d.ediciones.end(),
                  [](const Reemplazo& a, const Reemplazo& b) { return a.at < b.at; });
        return Falta::kNinguna;
    }

    std::u16string Motivo(Falta falta) const {
        const std::u16string espacio = ForLine(View<char>(espacioFalta_));
        switch (falta) {
            case Falta::kNinguna: break;
            case Falta::kMalFormado: return u"No se puede completar XML mal formado ";
            case Falta::kDoctype: return u"No se puede completar tiene DOCTYPE con declaraciones ";
            case Falta::kSinEspacioSat: return u"No tiene espacios de nombres del SAT ";
            case Falta::kXsiAjeno: return u"No se puede completar el prefijo xsi es de otro espacio de nombres ";
            case Falta::kSinVersion: return u"No se puede completar sin version de " + espacio + u" ";
            case Falta::kVersionDesconocida:
                return u"No se puede completar version " + ForLine(View<char>(versionFalta_)) + u" desconocida de " +
                       espacio + u" ";
            case Falta::kValorImpar:
                return u"No se puede completar xsi:schemaLocation con valor impar para " + espacio + u" ";
            case Falta::kReferencias: return u"No se puede completar xsi:schemaLocation escrito con referencias ";
            case Falta::kSinUbicacionConocida:
                return u"No se puede completar sin ubicacion conocida de " + espacio + u" ";
        }
        return {};
    }

    const View<Char> t_;
    bool doctype_ = false;
    bool errataUsada_ = false;  // the typo's prefix names something: it is a declaration
    std::vector<Atributo<Char>> atributos_;  // of the tag being read
    std::vector<Enlace<Char>> enlaces_;      // in scope, innermost last
    std::vector<std::pair<View<Char>, std::size_t>> abiertos_;  // open elements and their scope's start
    std::deque<Text<Char>> valores_;
    std::vector<Uso> usos_;
    std::vector<Lugar<Char>> lugares_;
    std::vector<Ubicaciones<Char>> ubicaciones_;
    std::vector<Token<Char>> tokens_;
    std::string espacioFalta_;
    std::string versionFalta_;
};

template <typename Char>
Text<Char> Apply(View<Char> text, std::span<const Reemplazo> ediciones) {
    Text<Char> out;
    std::size_t grows = 0;
    for (const Reemplazo& e : ediciones) grows += e.texto.size();
    out.reserve(text.size() + grows);
    std::size_t at = 0;
    for (const Reemplazo& e : ediciones) {
        out.append(text.substr(at, e.at - at));
        out.append(e.texto.begin(), e.texto.end());
        at = e.at + e.quita;
    }
    out.append(text.substr(at));
    return out;
}

}  // namespace

std::u16string DecisionUbicaciones::Linea(const std::u16string& afn, bool simulating) const {
    if (falta != Falta::kNinguna) return motivo + afn;
    if (ediciones.empty()) return {};
    std::u16string what;
    auto add = [&](std::u16string part) { what += (what.empty() ? u"" : u"; ") + part; };
    auto list = [](const std::vector<std::string>& espacios) {
        std::u16string out;
        for (const std::string& e : espacios) out += (out.empty() ? u"" : u" ") + Widened(e);
        return out;
    };
    if (!agregados.empty()) add(u"agregado " + list(agregados));
    if (!corregidos.empty()) add(u"corregido " + list(corregidos));
    if (renombrado) add(u"xmlns:schemaLocation renombrado");
    return (simulating ? u"xsi:schemaLocation se completaria (" : u"xsi:schemaLocation completado (") + what +
           u") en " + afn;
}

DecisionUbicaciones DecideUbicaciones(std::string_view bytes) { return Lector<char>(bytes).Decide(); }

DecisionUbicaciones DecideUbicaciones(std::u16string_view text) { return Lector<char16_t>(text).Decide(); }

std::string Aplicadas(std::string_view bytes, std::span<const Reemplazo> ediciones) {
    return Apply(bytes, ediciones);
}

std::u16string Aplicadas(std::u16string_view text, std::span<const Reemplazo> ediciones) {
    return Apply(text, ediciones);
}

}  // namespace app
