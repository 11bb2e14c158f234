#pragma once

#include <cstddef>
#include <memory>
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

// Why a document is left as it is.
enum class Falta {
    kNinguna,
    kMalFormado,            // not well-formed where the decision reads it
    kDoctype,               // a DOCTYPE that declares entities or attributes
    kSinEspacioSat,         // no SAT namespace used: not an invoice
    kXsiAjeno,              // xsi bound to another namespace, and no other prefix
    kSinVersion,            // a namespace of several versions, none declared
    kVersionDesconocida,    // a version the table does not have
    kValorImpar,            // every place for the pair holds an odd value
    kReferencias,           // a location to correct written with references
    kSinUbicacionConocida,  // a SAT namespace the table does not have
};

// What completing the schema locations of one document decides: nothing is
// read, written or logged.
struct DecisionUbicaciones {
    Falta falta = Falta::kNinguna;
    // The document is complete, or will be once edited.
    bool hecho = true;
    // The SAT namespaces it uses (by an element or an attribute), in the
    // order of their first use; known only for a document read to its end.
    std::vector<std::string> usados;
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

// The same decisions, with the memory reading takes kept from one document
// to the next, for a batch. Calls must not overlap.
class LectorUbicaciones {
public:
    LectorUbicaciones();
    ~LectorUbicaciones();
    LectorUbicaciones(const LectorUbicaciones&) = delete;
    LectorUbicaciones& operator=(const LectorUbicaciones&) = delete;

    DecisionUbicaciones Decide(std::string_view bytes);
    DecisionUbicaciones Decide(std::u16string_view text);

private:
    struct Memorias;
    std::unique_ptr<Memorias> memorias_;
};

// The text with the edits made.
std::string Aplicadas(std::string_view bytes, std::span<const Reemplazo> ediciones);
std::u16string Aplicadas(std::u16string_view text, std::span<const Reemplazo> ediciones);

}  // namespace app
