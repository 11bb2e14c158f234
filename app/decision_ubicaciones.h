#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// One version of a SAT namespace and where the SAT publishes its schema.
struct UbicacionSat {
    std::string_view espacio;
    // As the namespace's first element gives it in Version (or version).
    std::string_view version;
    std::string_view ubicacion;
};

// Every SAT namespace an invoice may use, each version with its location.
std::span<const UbicacionSat> UbicacionesSat();

// The characters [at, at + quita) of the text decided on give way to texto,
// which is ASCII.
struct Reemplazo {
    std::size_t at;
    std::size_t quita;
    std::string texto;
};

// What completing the schema locations of one document decides: nothing is
// read, written or logged.
struct DecisionUbicaciones {
    // The document is complete, or will be once edited.
    bool hecho = true;
    // First position first, none overlapping; none for a complete document
    // or one that is left as it is.
    std::vector<Reemplazo> ediciones;
    // Namespaces that get a location, that get the canonical one instead of
    // another, and whether xmlns:schemaLocation is renamed.
    std::vector<std::string> agregados;
    std::vector<std::string> corregidos;
    bool renombrado = false;
    // Why the document is left as it is (before its path); empty when it is not.
    std::u16string motivo;

    // The line about the document afn: what was done (or, simulating, would
    // be), or why nothing is; empty for a document already complete.
    std::u16string Linea(const std::u16string& afn, bool simulating) const;
};

// Every SAT namespace the document uses gets a pair in an xsi:schemaLocation
// naming its canonical location; xmlns:schemaLocation becomes
// xsi:schemaLocation; known wrong SAT locations become the canonical ones.
// bytes are a document in an encoding where every character the XML markup
// needs is the ASCII byte (UTF-8, or a single-byte code page), after its mark;
// positions are byte positions.
DecisionUbicaciones DecideUbicaciones(std::string_view bytes);

// The same for a document in UTF-16; positions count code units.
DecisionUbicaciones DecideUbicaciones(std::u16string_view text);

}  // namespace app
