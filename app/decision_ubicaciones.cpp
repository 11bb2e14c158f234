#include "app/decision_ubicaciones.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The blanks XML knows.
constexpr std::array<bool, 256> kBlank = [] {
    std::array<bool, 256> blank{};
    for (unsigned char c : std::string_view(" \t\r\n")) blank[c] = true;
    return blank;
}();

template <typename Char>
bool IsBlank(Char c) {
    const auto unit = static_cast<std::make_unsigned_t<Char>>(c);
    return (sizeof(Char) == 1 || unit < 256) && kBlank[unit & 0xFF];
}

// Past the blanks from p.
template <typename Char>
const Char* PastBlanks(const Char* p, const Char* end) {
    while (p != end && IsBlank(*p)) ++p;
    return p;
}

// Eight bytes from p as one word, and four, for the comparisons below.
std::uint64_t Word(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

std::uint32_t HalfWord(const char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

// What ends a name: XML's names are checked no further, so that every name
// a parser takes is taken here too.
constexpr std::array<bool, 256> kEndsName = [] {
    std::array<bool, 256> ends{};
    for (unsigned char c : std::string_view(" \t\r\n/>=<\"'?!&;")) ends[c] = true;
    return ends;
}();

template <typename Char>
bool EndsName(Char c) {
    const auto unit = static_cast<std::make_unsigned_t<Char>>(c);
    return unit < 256 && kEndsName[unit];
}

// Equality of two texts as long, for the short names of a tag, without a
// call for each: bytes go a word at a time, the last word overlapping the
// one before.
template <typename Char>
bool SameUnits(View<Char> a, View<Char> b) {
    if constexpr (sizeof(Char) == 1) {
        const std::size_t n = a.size();
        if (n >= 8) {
            for (std::size_t i = 0; i + 8 < n; i += 8) {
                if (Word(a.data() + i) != Word(b.data() + i)) return false;
            }
            return Word(a.data() + n - 8) == Word(b.data() + n - 8);
        }
        if (n >= 4) {
            return HalfWord(a.data()) == HalfWord(b.data()) && HalfWord(a.data() + n - 4) == HalfWord(b.data() + n - 4);
        }
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// Texts of any length.
template <typename Char>
bool Same(View<Char> a, View<Char> b) {
    return a.size() == b.size() && SameUnits(a, b);
}

template <typename Char>
bool Is(View<Char> text, std::string_view ascii) {
    if constexpr (sizeof(Char) == 1) {
        return Same(text, ascii);
    } else {
        if (text.size() != ascii.size()) return false;
        for (std::size_t i = 0; i < ascii.size(); ++i) {
            if (text[i] != Char(static_cast<unsigned char>(ascii[i]))) return false;
        }
        return true;
    }
}

template <typename Char>
bool StartsWith(View<Char> text, std::string_view ascii) {
    return text.size() >= ascii.size() && Is(View<Char>(text.data(), ascii.size()), ascii);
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

// Text to set beside the table's, which is ASCII, and to build edits from,
// which must be: a unit beyond a byte stands as 0xFF, which is neither, and
// not as its low byte, which could make another name or version of it.
template <typename Char>
std::string Narrow(View<Char> text) {
    if constexpr (sizeof(Char) == 1) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (Char c : text) out.push_back(static_cast<char>(unsigned(c) < 0x100 ? unsigned(c) : 0xFFu));
    return out;
}

template <typename Char>
bool IsAscii(View<Char> text) {
    return std::all_of(text.begin(), text.end(), [](Char c) { return c > Char(0x20) && c < Char(0x7F); });
}

// Sixteen bytes classified at once: bit i of a mask stands for p[i]. The
// marks an invoice's markup needs are mostly a few bytes apart, so that
// one branch, not one per byte, decides where a search ends.
constexpr std::ptrdiff_t kBloque = 16;

#if defined(__SSE2__)
// Every x86-64 has these instructions.
__m128i Block(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

unsigned Mask(__m128i flags) { return unsigned(_mm_movemask_epi8(flags)); }

unsigned BlockIs(const char* p, char c) { return Mask(_mm_cmpeq_epi8(Block(p), _mm_set1_epi8(c))); }

// Bytes in [low, high].
unsigned BlockIn(const char* p, unsigned char low, unsigned char high) {
    const __m128i block = Block(p);
    const __m128i clamped = _mm_min_epu8(_mm_max_epu8(block, _mm_set1_epi8(char(low))), _mm_set1_epi8(char(high)));
    return Mask(_mm_cmpeq_epi8(clamped, block));
}
#else
unsigned BlockIs(const char* p, char c) {
    unsigned hits = 0;
    for (int i = 0; i < kBloque; ++i) hits |= unsigned(p[i] == c) << i;
    return hits;
}

unsigned BlockIn(const char* p, unsigned char low, unsigned char high) {
    unsigned hits = 0;
    for (int i = 0; i < kBloque; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        hits |= unsigned(c >= low && c <= high) << i;
    }
    return hits;
}
#endif

// Every byte that ends a name in the block at p, and a few more: those
// below '-', '/', and ';' to '?'.
unsigned Stops(const char* p) { return BlockIn(p, 0, '-' - 1) | BlockIs(p, '/') | BlockIn(p, ';', '?'); }

// The first character from p below limit, or end.
template <unsigned char limit, typename Char>
const Char* FirstBelow(const Char* p, const Char* end) {
    if constexpr (sizeof(Char) == 1) {
        for (; end - p >= kBloque; p += kBloque) {
            if (const unsigned hits = BlockIn(p, 0, limit - 1)) return p + std::countr_zero(hits);
        }
    }
    while (p != end && std::make_unsigned_t<Char>(*p) >= limit) ++p;
    return p;
}

// The first c from p, or nullptr. Most of what is searched in an invoice
// is a few bytes long, where a call to memchr costs more than the search:
// the first blocks are looked at here.
template <char c, typename Char>
const Char* FindChar(const Char* p, const Char* end) {
    if constexpr (sizeof(Char) == 1) {
        if (end - p >= kBloque) {
            if (const unsigned hits = BlockIs(p, c)) return p + std::countr_zero(hits);
            p += kBloque;
        }
        if (end - p >= 4 * kBloque) {
            const std::uint64_t hits = std::uint64_t(BlockIs(p, c)) | std::uint64_t(BlockIs(p + kBloque, c)) << 16 |
                                       std::uint64_t(BlockIs(p + 2 * kBloque, c)) << 32 |
                                       std::uint64_t(BlockIs(p + 3 * kBloque, c)) << 48;
            if (hits != 0) return p + std::countr_zero(hits);
            p += 4 * kBloque;
        }
    }
    return p == end ? nullptr : std::char_traits<Char>::find(p, std::size_t(end - p), Char(c));
}

// What a value needs before it reads as a parser gives it.
enum class Llaneza { kLlano, kNormalizar, kMenor };

// kMenor for a value holding '<', which no document may; kNormalizar for
// one with a reference or a tab or line end; kLlano for the rest. Bytes go
// a block at a time, '<' and every byte below the apostrophe flagged.
template <typename Char>
Llaneza Plainness(View<Char> value) {
    Llaneza found = Llaneza::kLlano;
    auto look = [&found](Char c) {
        if (c == Char('<')) return false;
        if (c == Char('&') || (c < Char(' ') && IsBlank(c))) found = Llaneza::kNormalizar;
        return true;
    };
    const Char* p = value.data();
    const Char* const end = p + value.size();
    if constexpr (sizeof(Char) == 1) {
        for (; end - p >= kBloque; p += kBloque) {
            if ((BlockIs(p, '<') | BlockIn(p, 0, '\'' - 1)) == 0) continue;
            for (int i = 0; i < kBloque; ++i) {
                if (!look(p[i])) return Llaneza::kMenor;
            }
        }
    }
    for (; p != end; ++p) {
        if (!look(*p)) return Llaneza::kMenor;
    }
    return found;
}

// A character that may go into a value between either quote as it is.
bool IsPlainInValue(char c) {
    return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '"' && c != '\'';
}

// Text from the document for a line: printable ASCII, and not too long.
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

// Where each namespace's rows of the table begin, and how many there are.
const std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>>& Filas() {
    static const auto filas = [] {
        std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>> made;
        const auto table = UbicacionesSat();
        for (std::size_t i = 0; i < table.size(); ++i) {
            auto [row, fresh] = made.try_emplace(table[i].espacio, i, 0);
            ++row->second.second;
        }
        return made;
    }();
    return filas;
}

// A whitespace-separated word of a value, and where it stands in the document.
template <typename Char>
struct Token {
    View<Char> text;
    std::size_t at;
};

// A namespace in use: what the program knows of it, and where its pair can go.
struct Uso {
    std::string_view espacio;  // the table's, or kept in the reader's own
    std::size_t fila = 0;  // first row of the table; filas = 0 for none
    std::size_t filas = 0;
    bool conVersion = false;  // an element of it was met, with its version
    std::string version;
    bool versionDada = false;
    std::size_t ultimo = kNoHay;  // the last element that uses it
    bool buscando = true;         // no element that uses it can take the pair yet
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
    std::vector<const UbicacionSat*> agregar;  // the pairs that go here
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

// What an attribute is to the namespaces.
enum class Clase { kLlano, kPrefijado, kDefecto, kDeclaracion, kErrata };

template <typename Char>
struct Enlace;

template <typename Char>
struct Atributo {
    View<Char> nombre;
    std::size_t antes, at, valor, fin;
    Clase clase;
    std::size_t colon;
    bool otroColon;         // a second colon: no name a parser takes
    Enlace<Char>* espacio;  // a prefixed one's, once resolved
};

// Where an attribute's pieces stand in the text.
template <typename Char>
struct Pieza {
    const Char* at;        // its name
    const Char* tras;      // past its name
    const Char* colon;     // the name's first colon, or nullptr
    bool otroColon;
    const Char* comilla;   // its value's opening quote
    const Char* fin;       // its closing quote; nullptr for none
};

template <typename Char>
struct Enlace {
    View<Char> prefijo;
    View<Char> espacio;
    int uso;  // -1 not yet looked at, -2 not the SAT's
};

// What reading a document needs beside its text, kept for the next one: a
// batch then reads invoice after invoice without taking memory for each.
template <typename Char>
struct Memoria {
    std::vector<Atributo<Char>> atributos;
    std::vector<Enlace<Char>> enlaces;
    std::vector<std::pair<View<Char>, std::size_t>> abiertos;
    std::vector<Lugar<Char>> lugares;
    std::vector<Uso> usos;
    // Each namespace's elements, in order, up to one that can take the pair.
    std::vector<std::pair<std::size_t, std::size_t>> lugaresDeUso;
    std::vector<Ubicaciones<Char>> ubicaciones;
    std::vector<Token<Char>> tokens;
    // The rows of the table of the namespaces met before: a batch looks up
    // the same few again and again.
    std::vector<std::pair<std::size_t, std::size_t>> filas;
};

template <typename Char>
class Lector {
public:
    Lector(View<Char> text, Memoria<Char>& memoria)
        : t_(text),
          atributos_(memoria.atributos),
          enlaces_(memoria.enlaces),
          abiertos_(memoria.abiertos),
          usos_(memoria.usos),
          lugaresDeUso_(memoria.lugaresDeUso),
          lugares_(memoria.lugares),
          ubicaciones_(memoria.ubicaciones),
          tokens_(memoria.tokens),
          filas_(memoria.filas) {
        atributos_.clear();
        enlaces_.clear();
        abiertos_.clear();
        lugares_.clear();
        ubicaciones_.clear();
        tokens_.clear();
        usos_.clear();
        lugaresDeUso_.clear();
    }

    DecisionUbicaciones Decide() {
        DecisionUbicaciones d;
        d.falta = Lee();
        if (d.falta == Falta::kNinguna) {
            for (const Uso& uso : usos_) d.usados.emplace_back(uso.espacio);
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
            const Char* const found = FindChar<'<'>(t_.data() + std::min(pos, t_.size()), t_.data() + t_.size());
            if (!found) break;
            const std::size_t lt = std::size_t(found - t_.data());
            const View<Char> rest(t_.data() + lt, t_.size() - lt);
            const Char next = rest.size() > 1 ? rest[1] : Char(0);
            std::size_t end;
            if (next == Char('?')) {
                end = Skip(lt + 2, "?>");
            } else if (next == Char('!') && StartsWith(rest, "<!--")) {
                end = Skip(lt + 4, "-->");
            } else if (next == Char('!') && StartsWith(rest, "<![CDATA[")) {
                if (abiertos_.empty()) return Falta::kMalFormado;
                end = Skip(lt + 9, "]]>");
            } else if (next == Char('!') && StartsWith(rest, "<!DOCTYPE")) {
                if (raiz || doctype_) return Falta::kMalFormado;
                doctype_ = true;
                Falta falta = Doctype(lt + 9, end);
                if (falta != Falta::kNinguna) return falta;
            } else if (next == Char('/')) {
                if (abiertos_.empty()) return Falta::kMalFormado;
                const View<Char> open = abiertos_.back().first;
                std::size_t i = lt + 2;
                // Mostly the open element's name and '>': a name holds nothing that ends one.
                if (i + open.size() < t_.size() && t_[i + open.size()] == Char('>') &&
                    SameUnits(View<Char>(t_.data() + i, open.size()), open)) {
                    i += open.size();
                } else {
                    const View<Char> name = Name(i);
                    i = std::size_t(PastBlanks(t_.data() + i, t_.data() + t_.size()) - t_.data());
                    if (i >= t_.size() || t_[i] != Char('>') || !Same(name, open)) return Falta::kMalFormado;
                }
                Unbind(abiertos_.back().second);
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
        std::size_t colon;
        bool otro;
        return Name(i, colon, otro);
    }

    // The same, where its first colon is (npos for none) and whether another follows.
    View<Char> Name(std::size_t& i, std::size_t& colon, bool& otro) const {
        const Char* const start = t_.data() + i;
        const Char* first = nullptr;
        otro = false;
        const Char* const p = PastName(start, t_.data() + t_.size(), first, otro);
        colon = first ? std::size_t(first - start) : kNoHay;
        i += std::size_t(p - start);
        return View<Char>(start, std::size_t(p - start));
    }

    // Past the name that starts at p, colon on its first colon, otro set
    // by another.
    static const Char* PastName(const Char* p, const Char* end, const Char*& colon, bool& otro) {
        if constexpr (sizeof(Char) == 1) return PastLetters(p, end, colon, otro);
        for (; p != end && !EndsName(*p); ++p) {
            if (*p == Char(':')) Colon(p, colon, otro);
        }
        return p;
    }

    static void Colon(const Char* p, const Char*& colon, bool& otro) {
        if (colon) {
            otro = true;
        } else {
            colon = p;
        }
    }

    // Past the name's characters from p, a block at a time: only the
    // bytes flagged as stops need a closer look.
    static const char* PastLetters(const char* p, const char* end, const char*& colon, bool& otro) {
        for (; end - p >= kBloque; p += kBloque) {
            const unsigned colons = BlockIs(p, ':');
            unsigned stops = Stops(p);
            for (; stops != 0; stops &= stops - 1) {
                const int i = std::countr_zero(stops);
                if (!EndsName(p[i])) continue;  // a control character or '#' to ',' in the name
                Colons(p, colons & ((1u << i) - 1), colon, otro);
                return p + i;
            }
            Colons(p, colons, colon, otro);
        }
        for (; p != end && !EndsName(*p); ++p) {
            if (*p == ':') Colon(p, colon, otro);
        }
        return p;
    }

    // The colons flagged in the block at p.
    static void Colons(const char* p, unsigned colons, const char*& colon, bool& otro) {
        if (colons == 0) return;
        Colon(p + std::countr_zero(colons), colon, otro);
        if ((colons & (colons - 1)) != 0) otro = true;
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
        const View<Char> raw(t_.data() + a.valor, a.fin - a.valor);
        switch (Plainness(raw)) {
            case Llaneza::kLlano: return raw;
            case Llaneza::kMenor: return std::nullopt;  // only the values read are held to that
            case Llaneza::kNormalizar: break;
        }
        std::optional<Text<Char>> value = Normalized(raw);
        if (!value) return std::nullopt;
        return View<Char>(*valores_.emplace_back(std::make_unique<Text<Char>>(std::move(*value))));
    }

    // The namespace prefix p is bound to here; nothing when it is bound to none.
    // The scope back to its first marca bindings.
    void Unbind(std::size_t marca) {
        if (marca == enlaces_.size()) return;
        enlaces_.resize(marca);
        ++cambios_;
    }

    // Most names of a document share a prefix or two: the last answer is
    // kept while the scope stays as it was.
    Enlace<Char>* Bound(View<Char> prefijo) {
        if (visto_.cambios == cambios_ && visto_.hecho && Same(visto_.prefijo, prefijo)) return visto_.enlace;
        Enlace<Char>* found = nullptr;
        for (auto e = enlaces_.rbegin(); e != enlaces_.rend(); ++e) {
            if (Same(e->prefijo, prefijo)) {
                found = e->espacio.empty() ? nullptr : &*e;
                break;
            }
        }
        visto_ = {prefijo, found, cambios_, true};
        return found;
    }

    Falta StartTag(std::size_t lt, std::size_t& end) {
        std::size_t i = lt + 1;
        std::size_t colon;
        bool otro;
        const View<Char> name = Name(i, colon, otro);
        if (name.empty()) return Falta::kMalFormado;
        atributos_.clear();
        versiones_[0].reset();
        versiones_[1].reset();
        bool vacio = false;
        std::size_t tras = i;
        // Pointers, not positions: this loop is most of the reading.
        const Char* const text = t_.data();
        const Char* const stop = text + t_.size();
        const Char* p = text + i;
        while (true) {
            const Char* const antes = p;
            Pieza<Char> a{};
            bool usual = false;
            if constexpr (sizeof(Char) == 1) usual = Usual(p, stop, a);
            if (!usual) {
                p = PastBlanks(p, stop);
                if (p == stop) return Falta::kMalFormado;
                if (*p == Char('>')) break;
                if (*p == Char('/')) {
                    if (p + 1 == stop || p[1] != Char('>')) return Falta::kMalFormado;
                    vacio = true;
                    ++p;
                    break;
                }
                if (p == antes) return Falta::kMalFormado;
                a.at = p;
                a.tras = PastName(p, stop, a.colon, a.otroColon);
                if (a.tras == a.at) return Falta::kMalFormado;
                p = PastBlanks(a.tras, stop);
                if (p == stop || *p != Char('=')) return Falta::kMalFormado;
                p = PastBlanks(p + 1, stop);
                if (p == stop || (*p != Char('"') && *p != Char('\''))) return Falta::kMalFormado;
                a.comilla = p;
                a.fin = *p == Char('"') ? FindChar<'"'>(p + 1, stop) : FindChar<'\''>(p + 1, stop);
            }
            if (!a.fin) return Falta::kMalFormado;
            const Char* const at = a.at;
            const Char* const colon = a.colon;
            const View<Char> nombre(at, std::size_t(a.tras - at));
            // Of the unprefixed ones, only the version tells anything here.
            const bool llano = !colon && *at != Char('x');
            if (!llano || nombre.size() == 7) {
                const std::size_t c = colon ? std::size_t(colon - at) : kNoHay;
                const Atributo<Char> atributo{nombre,
                                              std::size_t(antes - text),
                                              std::size_t(at - text),
                                              std::size_t(a.comilla + 1 - text),
                                              std::size_t(a.fin - text),
                                              Kind(nombre, c),
                                              c,
                                              a.otroColon,
                                              nullptr};
                if (atributo.clase != Clase::kLlano) {
                    atributos_.push_back(atributo);
                } else if (std::optional<Atributo<Char>>& version = versiones_[Is(nombre, "Version") ? 0 : 1];
                           Is(nombre, "Version") || Is(nombre, "version")) {
                    // Twice, it would be either.
                    if (version) return Falta::kMalFormado;
                    version = atributo;
                }
            }
            p = a.fin + 1;
            tras = std::size_t(p - text);
        }
        i = std::size_t(p - text);
        end = i + 1;
        const std::size_t marca = enlaces_.size();
        if (Falta falta = Declarations(); falta != Falta::kNinguna) return falta;
        if (Falta falta = Uses(lt, tras, name, colon, otro); falta != Falta::kNinguna) return falta;
        if (vacio) {
            Unbind(marca);
        } else {
            abiertos_.emplace_back(name, marca);
        }
        return Falta::kNinguna;
    }

    // The usual attribute, one blank, its name, '=' and '"', read from the
    // masks of the two blocks at q, without a branch for each byte; false
    // for any other, which is read byte by byte. The first of the bytes
    // flagged as stops past the blank is where the name ends, if it is '='.
    static bool Usual(const char* q, const char* stop, Pieza<char>& a) {
        if (stop - q < 2 * kBloque || q[0] != ' ') return false;
        auto both = [q](auto mask) { return mask(q) | mask(q + kBloque) << kBloque; };
        const unsigned stops = both([](const char* b) { return Stops(b); }) & ~1u;
        const int e = std::countr_zero(stops);
        if (e < 2 || e > 2 * kBloque - 2) return false;
        const unsigned quotes = both([](const char* b) { return BlockIs(b, '"'); });
        if (q[e] != '=' || ((quotes >> (e + 1)) & 1) == 0) return false;
        const unsigned colons = both([](const char* b) { return BlockIs(b, ':'); }) & ((1u << e) - 1);
        a.at = q + 1;
        a.tras = q + e;
        a.colon = colons == 0 ? nullptr : q + std::countr_zero(colons);
        a.otroColon = (colons & (colons - 1)) != 0;
        a.comilla = q + e + 1;
        const unsigned closing = e + 2 < 2 * kBloque ? quotes >> (e + 2) : 0;
        a.fin = closing != 0 ? q + e + 2 + std::countr_zero(closing) : FindChar<'"'>(q + 2 * kBloque, stop);
        return true;
    }

    static Clase Kind(View<Char> nombre, std::size_t colon) {
        const bool declares =
            nombre[0] == Char('x') && StartsWith(nombre, "xmlns") && (nombre.size() == 5 || colon == 5);
        if (!declares) return colon == kNoHay ? Clase::kLlano : Clase::kPrefijado;
        if (colon == kNoHay) return Clase::kDefecto;
        return Is(nombre, "xmlns:schemaLocation") ? Clase::kErrata : Clase::kDeclaracion;
    }

    // The tag's namespace declarations, in scope for all of it.
    Falta Declarations() {
        for (auto a = atributos_.begin(); a != atributos_.end(); ++a) {
            if (a->clase != Clase::kDefecto && a->clase != Clase::kDeclaracion && a->clase != Clase::kErrata) continue;
            // A second of the same name is no document; edits would build on either.
            for (auto b = atributos_.begin(); b != a; ++b) {
                if (b->clase == a->clase && Same(b->nombre, a->nombre)) return Falta::kMalFormado;
            }
            if (Falta falta = Declare(*a); falta != Falta::kNinguna) return falta;
        }
        return Falta::kNinguna;
    }

    Falta Declare(const Atributo<Char>& a) {
        const View<Char> prefijo = a.clase == Clase::kDefecto ? View<Char>() : a.nombre.substr(6);
        // A prefix is a name, which may not begin with a digit, '-' or '.':
        // one that does would be written into the names the edits make.
        if (a.clase != Clase::kDefecto &&
            (prefijo.empty() || a.otroColon || Is(prefijo, "xmlns") ||
             (prefijo[0] >= Char('0') && prefijo[0] <= Char('9')) || prefijo[0] == Char('-') ||
             prefijo[0] == Char('.'))) {
            return Falta::kMalFormado;
        }
        const std::optional<View<Char>> espacio = Value(a);
        if (!espacio) return doctype_ ? Falta::kDoctype : Falta::kMalFormado;
        // An empty name takes a prefix back, which only the default may do.
        if (espacio->empty() && !prefijo.empty()) return Falta::kMalFormado;
        if (Is(prefijo, "xml") != Is(*espacio, kXml)) return Falta::kMalFormado;
        enlaces_.push_back({prefijo, *espacio, -1});
        ++cambios_;
        return Falta::kNinguna;
    }

    // The namespace of a prefixed name; false for a name a parser refuses:
    // a prefix bound to nothing, or more than one colon. The xml prefix
    // gives nullptr: its namespace is never the SAT's.
    bool Resolve(View<Char> qname, std::size_t colon, bool otro, Enlace<Char>*& enlace) {
        enlace = nullptr;
        const View<Char> prefijo(qname.data(), colon);
        if (prefijo.empty() || colon + 1 == qname.size() || otro) return false;
        if (Is(prefijo, "schemaLocation")) errataUsada_ = true;
        if (Is(prefijo, "xml")) return true;
        enlace = Bound(prefijo);
        return enlace != nullptr;
    }

    // The SAT's namespace uses, and the place for their pairs, of the tag at lt.
    Falta Uses(std::size_t lt, std::size_t tras, View<Char> name, std::size_t colon, bool otro) {
        std::size_t lugar = kNoHay;
        auto place = [&]() {
            if (lugar == kNoHay) {
                lugar = lugares_.size();
                lugares_.push_back(Place(lt, tras));
            }
            return lugar;
        };
        // Most elements are the one before again: the same prefix in the
        // same scope, no attribute that tells anything, and a namespace whose
        // use is settled.
        const View<Char> prefijo(name.data(), colon == kNoHay ? 0 : colon);
        const bool sinAtributos = atributos_.empty() && !otro && colon + 1 != name.size();
        if (sinAtributos && igual_.cambios == cambios_ && igual_.hecho && Same(igual_.prefijo, prefijo)) {
            return Falta::kNinguna;
        }
        Enlace<Char>* espacio = nullptr;
        if (colon == kNoHay) {
            espacio = Bound({});
        } else if (!Resolve(name, colon, otro, espacio)) {
            return Falta::kMalFormado;
        }
        std::size_t real = kNoHay;
        std::size_t errata = kNoHay;
        for (Atributo<Char>& a : atributos_) {
            if (a.clase == Clase::kErrata) {
                errata = Words(a, place(), true);
                if (errata == kNoHay) return doctype_ ? Falta::kDoctype : Falta::kMalFormado;
            }
            if (a.clase != Clase::kPrefijado) continue;
            if (!Resolve(a.nombre, a.colon, a.otroColon, a.espacio)) return Falta::kMalFormado;
            if (a.espacio && Is(a.espacio->espacio, kXsi) && Is(a.nombre.substr(a.colon + 1), kTypo)) {
                // Two prefixes for it make one attribute twice.
                if (real != kNoHay) return Falta::kMalFormado;
                real = Words(a, place(), false);
                if (real == kNoHay) return doctype_ ? Falta::kDoctype : Falta::kMalFormado;
            }
        }
        if (real != kNoHay) lugares_[lugar].real = real;
        if (errata != kNoHay) lugares_[lugar].errata = errata;
        // The element first: its version is its namespace's.
        if (espacio) Use(*espacio, true, place);
        for (const Atributo<Char>& a : atributos_) {
            if (a.espacio) Use(*a.espacio, false, place);
        }
        if (sinAtributos) igual_ = {prefijo, cambios_, Settled(espacio)};
        return Falta::kNinguna;
    }

    // Whether another use of the namespace changes nothing.
    bool Settled(const Enlace<Char>* enlace) const {
        if (!enlace || enlace->uso == -2) return true;
        if (enlace->uso < 0) return false;
        const Uso& u = usos_[std::size_t(enlace->uso)];
        return u.conVersion && !u.buscando;
    }

    template <typename Where>
    void Use(Enlace<Char>& enlace, bool element, Where& place) {
        int& uso = enlace.uso;
        if (uso == -1) uso = Find(enlace.espacio);
        if (uso < 0) return;
        Uso& u = usos_[std::size_t(uso)];
        if (element && !u.conVersion) {
            u.conVersion = true;
            for (const std::optional<Atributo<Char>>& a : versiones_) {
                if (!a) continue;
                std::optional<View<Char>> value = Value(*a);
                u.version = value ? Narrow(*value) : std::string("?");
                u.versionDada = true;
                break;
            }
        }
        if (!u.buscando) return;
        const std::size_t lugar = place();
        if (u.ultimo == lugar) return;
        u.ultimo = lugar;
        lugaresDeUso_.emplace_back(std::size_t(uso), lugar);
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
        const auto table = UbicacionesSat();
        auto seen = std::find_if(filas_.begin(), filas_.end(),
                                 [&](const auto& rows) { return Is(espacio, table[rows.first].espacio); });
        if (seen == filas_.end()) {
            const std::string name = Narrow(espacio);
            if (auto rows = Filas().find(name); rows != Filas().end()) seen = filas_.insert(filas_.end(), rows->second);
        }
        if (seen != filas_.end()) {
            std::tie(u.fila, u.filas) = *seen;
            u.espacio = table[u.fila].espacio;
        } else {
            u.espacio = *desconocidos_.emplace_back(std::make_unique<std::string>(Narrow(espacio)));
        }
        usos_.push_back(std::move(u));
        return int(usos_.size() - 1);
    }

    Lugar<Char> Place(std::size_t lt, std::size_t tras) {
        static const Text<Char> semilla(Patrones1803().sBuscar.begin(), Patrones1803().sBuscar.end());
        Lugar<Char> lugar{lt, tras, t_.substr(lt).starts_with(semilla), {}, false, kNoHay, kNoHay, {}};
        static const std::u16string_view xsi16 = u"xsi";
        static const Text<Char> usual(xsi16.begin(), xsi16.end());
        Enlace<Char>* suyo = Bound(usual);
        Enlace<Char>* xsi = suyo && Is(suyo->espacio, kXsi) ? suyo : nullptr;
        for (auto e = enlaces_.rbegin(); e != enlaces_.rend() && !xsi; ++e) {
            if (Is(e->espacio, kXsi) && IsAscii(e->prefijo) && !e->prefijo.empty() && Bound(e->prefijo) == &*e) {
                xsi = &*e;
            }
        }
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
        const Char* const begin = value->data();
        const Char* const end = begin + value->size();
        const Char* p = begin;
        while (true) {
            while (p != end && IsBlank(*p)) ++p;
            if (p == end) break;
            const Char* start = p;
            // Blanks are all below '!'; any other character there is a word's.
            while ((p = FirstBelow<'!'>(p, end)) != end && !IsBlank(*p)) ++p;
            const std::size_t at = std::size_t(start - begin);
            tokens_.push_back({View<Char>(start, std::size_t(p - start)), referencias ? kNoHay : a.valor + at});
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
        // One without a version is the only one; another version is none the table has.
        if (u.filas == 1 && (table[u.fila].version.empty() || !u.versionDada)) return &table[u.fila];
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
        for (std::size_t uso = 0; uso < usos_.size(); ++uso) {
            const Uso& u = usos_[uso];
            Falta falta = Falta::kNinguna;
            const std::optional<const UbicacionSat*> row = Row(u, falta);
            bool paired = false;
            bool corrected = false;
            for (const Ubicaciones<Char>& ub : ubicaciones_) {
                if (!Counts(ub)) continue;
                for (std::size_t k = ub.primero; k + 1 < ub.primero + ub.cuantos; k += 2) {
                    if (!Is(tokens_[k].text, u.espacio)) continue;
                    paired = true;
                    const View<Char> loc = tokens_[k + 1].text;
                    if (!IsSatUrl(loc) || (row && Is(loc, (*row)->ubicacion))) continue;
                    if (!row) {
                        if (u.filas == 0) continue;  // the SAT's, but not known here: left as it is
                        const auto table = UbicacionesSat();
                        const bool one = std::any_of(table.begin() + std::ptrdiff_t(u.fila),
                                                     table.begin() + std::ptrdiff_t(u.fila + u.filas),
                                                     [&](const UbicacionSat& r) { return Is(loc, r.ubicacion); });
                        if (one) continue;
                        return Fail(falta, u);
                    }
                    if (tokens_[k + 1].at == kNoHay) return Fail(Falta::kReferencias, u);
                    correcciones.emplace_back(k + 1, (*row)->ubicacion);
                    corrected = true;
                }
            }
            if (corrected) d.corregidos.emplace_back(u.espacio);
            if (paired) continue;
            if (!row) return Fail(falta, u);
            auto lugar = std::find_if(lugaresDeUso_.begin(), lugaresDeUso_.end(), [&](const auto& l) {
                return l.first == uso && Takes(lugares_[l.second]);
            });
            if (lugar == lugaresDeUso_.end()) return Fail(Falta::kValorImpar, u);
            lugares_[lugar->second].agregar.push_back(*row);
            d.agregados.emplace_back(u.espacio);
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
            for (const UbicacionSat* row : lugar.agregar) {
                pairs += " " + std::string(row->espacio) + " " + std::string(row->ubicacion);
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
                    if (!lugar.prefijoXsi.empty()) {
                        d.ediciones.push_back({typo.nombre, 5, Narrow(lugar.prefijoXsi)});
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
                return u"No se puede completar xsi:schemaLocation con valor impar " +
                       (espacio.empty() ? u"" : u"para " + espacio + u" ");
            case Falta::kReferencias: return u"No se puede completar xsi:schemaLocation escrito con referencias ";
            case Falta::kSinUbicacionConocida:
                return u"No se puede completar sin ubicacion conocida de " + espacio + u" ";
        }
        return {};
    }

    const View<Char> t_;
    bool doctype_ = false;
    bool errataUsada_ = false;  // the typo's prefix names something: it is a declaration
    std::vector<Atributo<Char>>& atributos_;  // of the tag being read, prefixed or declaring
    std::optional<Atributo<Char>> versiones_[2];  // its Version and version
    std::vector<Enlace<Char>>& enlaces_;      // in scope, innermost last
    std::uint64_t cambios_ = 0;  // how many times enlaces_ changed
    // The last prefix looked up, while enlaces_ is as it was then.
    struct {
        View<Char> prefijo;
        Enlace<Char>* enlace;
        std::uint64_t cambios;
        bool hecho;
    } visto_{{}, nullptr, 0, false};
    // The last element's prefix, while enlaces_ is as it was then, and
    // whether another like it changes nothing.
    struct {
        View<Char> prefijo;
        std::uint64_t cambios;
        bool hecho;
    } igual_{{}, 0, false};
    std::vector<std::pair<View<Char>, std::size_t>>& abiertos_;  // open elements and their scope's start
    std::vector<std::unique_ptr<Text<Char>>> valores_;  // made only for values with references
    std::vector<Uso>& usos_;
    std::vector<std::pair<std::size_t, std::size_t>>& lugaresDeUso_;
    std::vector<std::unique_ptr<std::string>> desconocidos_;  // SAT namespaces the table lacks
    std::vector<Lugar<Char>>& lugares_;
    std::vector<Ubicaciones<Char>>& ubicaciones_;
    std::vector<Token<Char>>& tokens_;
    std::vector<std::pair<std::size_t, std::size_t>>& filas_;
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

struct LectorUbicaciones::Memorias {
    Memoria<char> bytes;
    Memoria<char16_t> units;
};

LectorUbicaciones::LectorUbicaciones() : memorias_(std::make_unique<Memorias>()) {}

LectorUbicaciones::~LectorUbicaciones() = default;

DecisionUbicaciones LectorUbicaciones::Decide(std::string_view bytes) {
    return Lector<char>(bytes, memorias_->bytes).Decide();
}

DecisionUbicaciones LectorUbicaciones::Decide(std::u16string_view text) {
    return Lector<char16_t>(text, memorias_->units).Decide();
}

DecisionUbicaciones DecideUbicaciones(std::string_view bytes) { return LectorUbicaciones().Decide(bytes); }

DecisionUbicaciones DecideUbicaciones(std::u16string_view text) { return LectorUbicaciones().Decide(text); }

std::string Aplicadas(std::string_view bytes, std::span<const Reemplazo> ediciones) {
    return Apply(bytes, ediciones);
}

std::u16string Aplicadas(std::u16string_view text, std::span<const Reemplazo> ediciones) {
    return Apply(text, ediciones);
}

}  // namespace app
