#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The texts the stamp correction looks for and the one it inserts.
struct PatronesTfd {
    std::u16string sBuscar;     // the one stamp opening it repairs
    std::u16string sBuscar1;    // any stamp opening
    std::u16string sInsertar;   // the attribute it inserts
    std::u16string SVersion;
    std::u16string SVersionm;
    std::u16string SVersion11;  // the version value, with its quotes
};

// Made once for the program's life.
const PatronesTfd& Patrones1803();

// What the rule finds in an invoice's text.
enum class Resultado {
    kPresente,        // the schema location is there
    kReparable,       // the known opening without it
    kSinTfd,          // no stamp at all
    kNoEsVersion11,   // a stamp of another version
    kOtraEstructura,  // a 1.1 stamp (or one without a version) of another shape
};

// Text to insert before the character at `at` of the text decided on.
struct Edicion {
    std::size_t at;
    std::u16string_view texto;
};

// What the rule decides for one text: nothing is read, written or logged.
struct Decision {
    Resultado resultado;
    // The rule's answer: the file is verified or (once edited) corrected.
    bool hecho;
    // What the line about the file says before its path; empty for no line.
    std::u16string_view linea;
    // What makes the file right, last position last: none but for kReparable.
    std::vector<Edicion> ediciones;

    // The line about the file afn, or nothing.
    std::u16string Linea(const std::u16string& afn) const;
};

// The line of a repair made, and of one a simulation would make.
inline constexpr char16_t kLineaAplicado[] = u"xsi:schemalocation Aplicado a ";
inline constexpr char16_t kLineaSeAplicaria[] = u"xsi:schemalocation Se aplicaria a ";

// The stamp correction's decision for a text, as the text list loads it.
Decision Decide1803(std::u16string_view text);

// The same for bytes that stand for their text character for character where
// the patterns are (a file read byte for byte, or as UTF-8, after its mark):
// every pattern is ASCII, so it stands in the bytes just where it stands in
// the text, and the positions are byte positions.
Decision Decide1803(std::string_view bytes);

}  // namespace app
