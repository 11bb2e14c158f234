// Completed schema locations as a strict validator takes them: libxml2 loads
// the schemas that a document's xsi:schemaLocation pairs name, and only
// those, and a strict wildcard rejects a complement whose schema it was not
// told of. The schemas are small ones of our own in the SAT's namespaces,
// served from memory at the SAT's canonical locations.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/decision_ubicaciones.h"
#include "platform/unicode.h"
#include "tests/stamp_texts.h"

namespace {

constexpr char kCfdi[] = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
    targetNamespace="http://www.sat.gob.mx/cfd/4" elementFormDefault="qualified">
  <xs:element name="Comprobante">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="Complemento" minOccurs="0">
          <xs:complexType>
            <xs:sequence>
              <xs:any minOccurs="0" maxOccurs="unbounded" processContents="strict"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
      <xs:attribute name="Version" type="xs:string" use="required" fixed="4.0"/>
    </xs:complexType>
  </xs:element>
</xs:schema>)";

constexpr char kTimbre[] = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
    targetNamespace="http://www.sat.gob.mx/TimbreFiscalDigital">
  <xs:element name="TimbreFiscalDigital">
    <xs:complexType>
      <xs:attribute name="Version" type="xs:string" use="required" fixed="1.1"/>
      <xs:attribute name="UUID" type="xs:string" use="required"/>
    </xs:complexType>
  </xs:element>
</xs:schema>)";

constexpr char kImpLocal[] = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
    targetNamespace="http://www.sat.gob.mx/implocal">
  <xs:element name="ImpuestosLocales">
    <xs:complexType>
      <xs:attribute name="version" type="xs:string" use="required" fixed="1.0"/>
    </xs:complexType>
  </xs:element>
</xs:schema>)";

std::string_view CanonicalLocation(std::string_view space, std::string_view version) {
    for (const app::UbicacionSat& row : app::UbicacionesSat()) {
        if (row.espacio == space && row.version == version) return row.ubicacion;
    }
    ADD_FAILURE() << "no location for " << space << " " << version;
    return {};
}

// Each schema at the location the table gives its namespace; anything else,
// the network above all, is refused.
const std::map<std::string, const char*, std::less<>>& Served() {
    static const std::map<std::string, const char*, std::less<>> served = {
        {std::string(CanonicalLocation("http://www.sat.gob.mx/cfd/4", "4.0")), kCfdi},
        {std::string(CanonicalLocation("http://www.sat.gob.mx/TimbreFiscalDigital", "1.1")), kTimbre},
        {std::string(CanonicalLocation("http://www.sat.gob.mx/implocal", "1.0")), kImpLocal},
    };
    return served;
}

xmlParserInputPtr ServeSchema(const char* url, const char*, xmlParserCtxtPtr context) {
    if (url == nullptr) return nullptr;
    auto found = Served().find(std::string_view(url));
    if (found == Served().end()) return nullptr;
    return xmlNewStringInputStream(context, reinterpret_cast<const xmlChar*>(found->second));
}

// A schema that cannot be loaded is only an error message to libxml2, which
// then lets the element through; to a strict validator it is a refusal.
void Collect(void* into, xmlErrorPtr error) {
    if (error->level < XML_ERR_ERROR) return;
    *static_cast<std::string*>(into) += error->message != nullptr ? error->message : "an error without a message\n";
}

void Silent(void*, const char*, ...) {}

struct Verdict {
    bool valid = false;
    std::string errors;
};

// No schema is given: libxml2 assembles one from the document's own
// xsi:schemaLocation pairs, as it meets them.
Verdict Validate(const std::string& document) {
    Verdict verdict;
    xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) {
        verdict.errors = "not well-formed";
        return verdict;
    }
    xmlSchemaValidCtxtPtr validation = xmlSchemaNewValidCtxt(nullptr);
    xmlSchemaSetValidStructuredErrors(validation, Collect, &verdict.errors);
    verdict.valid = xmlSchemaValidateDoc(validation, doc) == 0 && verdict.errors.empty();
    xmlSchemaFreeValidCtxt(validation);
    xmlFreeDoc(doc);
    return verdict;
}

class ValidationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        xmlInitParser();
        xmlSetGenericErrorFunc(nullptr, Silent);
        xmlSetExternalEntityLoader(ServeSchema);
    }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ValidationEnvironment);

constexpr char kXsi[] = R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")";

std::string Invoice(const std::string& root, const std::string& complements) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\"" +
           root + " Version=\"4.0\">\r\n  <cfdi:Complemento>\r\n" + complements +
           "  </cfdi:Complemento>\r\n</cfdi:Comprobante>\r\n";
}

std::string Timbre(const std::string& attributes) {
    return "    <tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\"" + attributes +
           " Version=\"1.1\" UUID=\"5E2D6AFF-2DD7-43D1-83D3-14C1ACA396D9\"/>\r\n";
}

const std::string kImpLocal10 =
    "    <implocal:ImpuestosLocales xmlns:implocal=\"http://www.sat.gob.mx/implocal\" version=\"1.0\"/>\r\n";

std::string Pair(std::string_view pairs) { return " xsi:schemaLocation=\"" + std::string(pairs) + "\""; }

struct Case {
    const char* name;
    std::string document;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Completed : public ::testing::TestWithParam<Case> {};

TEST_P(Completed, RejectedBeforeAndValidAfter) {
    const std::string& document = GetParam().document;
    ASSERT_FALSE(Validate(document).valid) << "the fixture validates as it is";
    const app::DecisionUbicaciones decision = app::DecideUbicaciones(std::string_view(document));
    ASSERT_TRUE(decision.hecho) << platform::ToUtf8Lossy(decision.motivo);
    ASSERT_FALSE(decision.ediciones.empty());
    const std::string edited = app::Aplicadas(document, decision.ediciones);
    const Verdict after = Validate(edited);
    EXPECT_TRUE(after.valid) << after.errors << "\n" << edited;
}

// Each is refused as it stands and valid once completed.
std::vector<Case> Incomplete() {
    const std::string oldTimbre =
        " xsi:schemaLocation=\"http://www.sat.gob.mx/TimbreFiscalDigital "
        "http://www.sat.gob.mx/TimbreFiscalDigital/TimbreFiscalDigital.xsd\"";
    return {
        {"TimbrePairMissing", Invoice(kXsi + Pair(kCfd4Pair), Timbre(""))},
        {"ImpLocalPairMissing", Invoice(kXsi + Pair(kCfd4Pair), kImpLocal10 + Timbre(Pair(kTfd11Pair)))},
        {"NoSchemaLocationAtAll", Invoice("", kImpLocal10 + Timbre(""))},
        {"XmlnsSchemaLocationTypo",
         Invoice(kXsi + std::string(" xmlns:schemaLocation=\"") + kCfd4Pair + "\"", Timbre(Pair(kTfd11Pair)))},
        {"OldTimbreLocation", Invoice(kXsi + Pair(kCfd4Pair), Timbre(oldTimbre))},
    };
}

INSTANTIATE_TEST_SUITE_P(Ubicaciones, Completed, ::testing::ValuesIn(Incomplete()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Ubicaciones, CompleteDocumentValidAndUntouched) {
    const std::string document = Invoice(kXsi + Pair(std::string(kCfd4Pair) + " " + kImplocalPair),
                                         kImpLocal10 + Timbre(Pair(kTfd11Pair)));
    const Verdict verdict = Validate(document);
    ASSERT_TRUE(verdict.valid) << verdict.errors;
    const app::DecisionUbicaciones decision = app::DecideUbicaciones(std::string_view(document));
    EXPECT_TRUE(decision.hecho);
    EXPECT_TRUE(decision.ediciones.empty());
}

}  // namespace
