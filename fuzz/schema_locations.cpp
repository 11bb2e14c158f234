// The schema-location decision held to libxml2: where libxml2 reads a
// document whole, the decision finds the same SAT namespaces in it, and its
// edits change nothing libxml2 sees but the schema locations and the
// declarations they need; the bytes and their widened text decide alike.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/decision_ubicaciones.h"
#include "fuzz/sandbox.h"

namespace {

constexpr std::string_view kXsi = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view kSat = "http://www.sat.gob.mx/";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string_view View(const xmlChar* text) {
    return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// The namespace faults libxml2 reports while it reads, told apart: a
// namespace name that is no URI is one the typo xmlns:schemaLocation always
// makes (its value is pairs), and the decision must read such a document too.
struct NamespaceFaults {
    bool notUri = false;
    bool other = false;
} faults;

void Note(void*, xmlErrorPtr error) {
    if (error->domain != XML_FROM_NAMESPACE || error->level < XML_ERR_ERROR) return;
    (error->code == XML_WAR_NS_URI ? faults.notUri : faults.other) = true;
}

void Silent(void*, const char*, ...) {}

// What libxml2 makes of the bytes, read as UTF-8 whatever they declare: the
// decision reads markup as ASCII bytes, and so only UTF-8 reads alike.
struct Reading {
    bool wellFormed = false;
    // Namespace-well-formed, namespace names that are no URI aside.
    bool nsWellFormed = false;
    std::unique_ptr<xmlDoc, DocFree> doc;

    bool Whole() const { return doc != nullptr && wellFormed && nsWellFormed; }
    bool HasDoctype() const { return doc != nullptr && (doc->intSubset != nullptr || doc->extSubset != nullptr); }
};

Reading Read(std::string_view bytes) {
    Reading reading;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    fuzz::Expect(context != nullptr, "libxml2 made no parser context");
    faults = {};
    reading.doc.reset(xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                            XML_PARSE_IGNORE_ENC));
    // U+0000 is no XML character, but libxml2 takes one after the root
    // element for the end of the input.
    reading.wellFormed = context->wellFormed != 0 && bytes.find('\0') == bytes.npos;
    reading.nsWellFormed = !faults.other && (context->nsWellFormed != 0 || faults.notUri);
    xmlFreeParserCtxt(context);
    return reading;
}

// The namespace name. Reading without entity substitution, libxml2 keeps an
// ampersand of an attribute value as "&#38;" for the value's later parsing,
// and a declaration's value is taken as it is; there every "&" is one of those.
std::string Href(const xmlNs* ns) {
    std::string name(ns != nullptr ? View(ns->href) : "");
    for (std::size_t at = 0; (at = name.find("&#38;", at)) != name.npos; ++at) name.replace(at, 5, "&");
    return name;
}

bool IsSat(const xmlNs* ns) { return ns != nullptr && Href(ns).starts_with(kSat); }

// The SAT namespaces of elements and attributes; declarations are no use.
void SatUses(const xmlNode* node, std::set<std::string>& uses) {
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (IsSat(node->ns)) uses.insert(Href(node->ns));
        for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
            if (IsSat(attribute->ns)) uses.insert(Href(attribute->ns));
        }
        SatUses(node->children, uses);
    }
}

bool IsSchemaLocation(const xmlAttr* attribute) {
    return attribute->ns != nullptr && Href(attribute->ns) == kXsi &&
           View(attribute->name) == "schemaLocation";
}

std::string Value(const xmlAttr* attribute) {
    xmlChar* value = xmlNodeListGetString(attribute->doc, attribute->children, 1);
    std::string text(View(value));
    xmlFree(value);
    return text;
}

std::string Expanded(const xmlNs* ns, const xmlChar* name) {
    return "{" + Href(ns) + "}" + std::string(View(name));
}

// The infoset in document order, one entry a piece, leaving out what the
// edits may change: xsi:schemaLocation attributes, xmlns:schemaLocation, and
// declarations of the XSI namespace.
void Infoset(const xmlNode* node, std::vector<std::string>& out) {
    for (; node != nullptr; node = node->next) {
        switch (node->type) {
            case XML_ELEMENT_NODE:
                out.push_back("element " + Expanded(node->ns, node->name));
                for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
                    if (View(ns->prefix) == "schemaLocation" || Href(ns) == kXsi) continue;
                    out.push_back("xmlns:" + std::string(View(ns->prefix)) + "=" + Href(ns));
                }
                for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
                    if (IsSchemaLocation(attribute)) continue;
                    out.push_back("attribute " + Expanded(attribute->ns, attribute->name) + "=" + Value(attribute));
                }
                Infoset(node->children, out);
                out.push_back("end");
                break;
            case XML_TEXT_NODE: out.push_back("text " + std::string(View(node->content))); break;
            case XML_CDATA_SECTION_NODE: out.push_back("cdata " + std::string(View(node->content))); break;
            case XML_COMMENT_NODE: out.push_back("comment " + std::string(View(node->content))); break;
            case XML_PI_NODE:
                out.push_back("pi " + std::string(View(node->name)) + " " + std::string(View(node->content)));
                break;
            case XML_ENTITY_REF_NODE: out.push_back("reference " + std::string(View(node->name))); break;
            case XML_DTD_NODE: out.push_back("doctype " + std::string(View(node->name))); break;
            default: out.push_back("node " + std::to_string(node->type)); break;
        }
    }
}

std::vector<std::string> Infoset(const Reading& reading) {
    std::vector<std::string> out;
    Infoset(reading.doc->children, out);
    return out;
}

// The (namespace, location) pairs of every xsi:schemaLocation value.
void LocationPairs(const xmlNode* node, std::set<std::pair<std::string, std::string>>& pairs) {
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
            if (!IsSchemaLocation(attribute)) continue;
            std::vector<std::string> tokens;
            const std::string value = Value(attribute);
            std::size_t at = 0;
            while ((at = value.find_first_not_of(" \t\r\n", at)) != value.npos) {
                std::size_t end = value.find_first_of(" \t\r\n", at);
                if (end == value.npos) end = value.size();
                tokens.push_back(value.substr(at, end - at));
                at = end;
            }
            for (std::size_t i = 0; i + 1 < tokens.size(); i += 2) pairs.emplace(tokens[i], tokens[i + 1]);
        }
        LocationPairs(node->children, pairs);
    }
}

bool IsCanonical(std::string_view space, std::string_view location) {
    for (const app::UbicacionSat& row : app::UbicacionesSat()) {
        if (row.espacio == space && row.ubicacion == location) return true;
    }
    return false;
}

std::string Joined(const std::set<std::string>& spaces) {
    std::string text;
    for (const std::string& space : spaces) text += (text.empty() ? "" : " ") + space;
    return text;
}

// Sorted, apart, inside the text, ASCII; and only a document that is complete,
// or will be, has any.
void CheckEdits(const app::DecisionUbicaciones& decision, std::size_t size) {
    fuzz::Expect(decision.hecho == (decision.falta == app::Falta::kNinguna),
                 "done and the reason to leave the document disagree");
    fuzz::Expect(decision.hecho || decision.ediciones.empty(), "edits for a document left as it is");
    std::size_t free = 0;
    for (std::size_t i = 0; i < decision.ediciones.size(); ++i) {
        const app::Reemplazo& edit = decision.ediciones[i];
        fuzz::Expect(edit.at <= size && edit.quita <= size - edit.at, "an edit reaches past the text");
        fuzz::Expect(edit.at >= free && (i == 0 || edit.at > decision.ediciones[i - 1].at),
                     "edits out of order or overlapping");
        for (char c : edit.texto) fuzz::Expect(static_cast<unsigned char>(c) < 0x80, "an edit's text is not ASCII");
        free = edit.at + edit.quita;
    }
}

// A batch's reader keeps its memory from one document to the next: it
// decides each as a fresh one does.
void CheckReusedAlike(std::string_view bytes, const app::DecisionUbicaciones& fresh) {
    static app::LectorUbicaciones batch;
    const app::DecisionUbicaciones reused = batch.Decide(bytes);
    fuzz::Expect(reused.falta == fresh.falta && reused.hecho == fresh.hecho && reused.usados == fresh.usados &&
                     reused.agregados == fresh.agregados && reused.corregidos == fresh.corregidos &&
                     reused.renombrado == fresh.renombrado && reused.motivo == fresh.motivo,
                 "the batch's reader decides apart");
    fuzz::Expect(app::Aplicadas(bytes, reused.ediciones) == app::Aplicadas(bytes, fresh.ediciones),
                 "the batch's reader edits apart");
}

// A reference to a character beyond ASCII stands for its UTF-8 bytes in
// the bytes and for one unit in the widened text, so the names holding one
// are spelled apart there.
bool HasWideReference(std::string_view bytes) {
    const char* const end = bytes.data() + bytes.size();
    for (std::size_t at = bytes.find("&#"); at != std::string_view::npos; at = bytes.find("&#", at + 2)) {
        const bool hex = at + 2 < bytes.size() && bytes[at + 2] == 'x';
        unsigned long value = 0;
        const std::errc error = std::from_chars(bytes.data() + at + (hex ? 3 : 2), end, value, hex ? 16 : 10).ec;
        if (error == std::errc::result_out_of_range || (error == std::errc() && value >= 0x80)) return true;
    }
    return false;
}

void CheckWidenedAlike(std::string_view bytes, const app::DecisionUbicaciones& onBytes) {
    const std::u16string widened = fuzz::Widened(bytes);
    const app::DecisionUbicaciones onText = app::DecideUbicaciones(std::u16string_view(widened));
    fuzz::Expect(onText.falta == onBytes.falta && onText.hecho == onBytes.hecho, "the widened text decides apart");
    const bool spelledApart = HasWideReference(bytes);
    fuzz::Expect(spelledApart || onText.usados == onBytes.usados, "the widened text finds other namespaces");
    fuzz::Expect(onText.agregados == onBytes.agregados && onText.corregidos == onBytes.corregidos &&
                     onText.renombrado == onBytes.renombrado,
                 "the widened text names other changes");
    fuzz::Expect(spelledApart || onText.motivo == onBytes.motivo, "the widened text gives another reason");
    fuzz::Expect(onText.ediciones.size() == onBytes.ediciones.size(), "the widened text has other edits");
    for (std::size_t i = 0; i < onText.ediciones.size(); ++i) {
        const app::Reemplazo &a = onText.ediciones[i], &b = onBytes.ediciones[i];
        fuzz::Expect(a.at == b.at && a.quita == b.quita && a.texto == b.texto, "the widened text has other edits");
    }
    fuzz::Expect(app::Aplicadas(std::u16string_view(widened), onText.ediciones) ==
                     fuzz::Widened(app::Aplicadas(bytes, onBytes.ediciones)),
                 "the edits made on the widened text differ");
}

void CheckEdited(std::string_view mark, std::string_view bytes, const Reading& before,
                 const app::DecisionUbicaciones& decision) {
    const std::string edited = app::Aplicadas(bytes, decision.ediciones);
    const Reading after = Read(std::string(mark) + edited);
    if (before.wellFormed) fuzz::Expect(after.wellFormed, "the edits made a well-formed document ill-formed");
    if (before.Whole()) {
        fuzz::Expect(after.Whole(), "the edits broke the document's namespaces");
        fuzz::Expect(Infoset(after) == Infoset(before), "the edits changed more than the schema locations");
    }
    if (after.Whole()) {
        std::set<std::pair<std::string, std::string>> pairs;
        LocationPairs(after.doc->children, pairs);
        auto located = [&](const std::string& space) {
            for (const auto& [named, location] : pairs) {
                if (named == space && IsCanonical(space, location)) return true;
            }
            return false;
        };
        for (const std::string& space : decision.agregados) {
            fuzz::Expect(located(space), "a namespace added has no canonical location after the edits:", space);
        }
        for (const std::string& space : decision.corregidos) {
            fuzz::Expect(located(space), "a namespace corrected has no canonical location after the edits:", space);
        }
    }
    const app::DecisionUbicaciones again = app::DecideUbicaciones(std::string_view(edited));
    fuzz::Expect(again.hecho && again.ediciones.empty(), "the edited document is not complete to the decision");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xmlInitParser();
    // Nothing of libxml2's reports is shown; the namespace faults are noted.
    xmlSetGenericErrorFunc(nullptr, Silent);
    xmlSetStructuredErrorFunc(nullptr, Note);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view mark = input.starts_with(kUtf8Mark) ? kUtf8Mark : std::string_view();
    const std::string_view bytes = input.substr(mark.size());

    const app::DecisionUbicaciones decision = app::DecideUbicaciones(bytes);
    CheckEdits(decision, bytes.size());
    CheckReusedAlike(bytes, decision);
    CheckWidenedAlike(bytes, decision);

    const Reading reading = Read(input);
    if (reading.Whole() && !reading.HasDoctype()) {
        fuzz::Expect(decision.falta != app::Falta::kMalFormado, "libxml2 reads whole what the decision calls ill-formed");
        std::set<std::string> uses;
        SatUses(reading.doc->children, uses);
        const std::set<std::string> found(decision.usados.begin(), decision.usados.end());
        fuzz::Expect(found.size() == decision.usados.size(), "a namespace used is named twice");
        fuzz::Expect(found == uses, "the SAT namespaces used are not libxml2's:",
                     "decision [" + Joined(found) + "], libxml2 [" + Joined(uses) + "]");
    }
    if (!decision.ediciones.empty()) CheckEdited(mark, bytes, reading, decision);
    return 0;
}
