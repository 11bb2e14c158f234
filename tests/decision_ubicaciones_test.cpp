// Completing an invoice's schema locations, decided on small documents: the
// text it comes out as, or why it is left.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/decision_tfd.h"
#include "app/decision_ubicaciones.h"
#include "tests/stamp_texts.h"

using app::DecideUbicaciones;
using app::Falta;

namespace {

// Kept apart from Xsi() because some cases bind the same namespace in single quotes or under
// another prefix, and one builds a prefix that is no valid name.
constexpr char kXsiNs[] = "http://www.w3.org/2001/XMLSchema-instance";

// A CFDI 4.0 root with the attributes given, around body.
std::string Root(const std::string& attributes, const std::string& body) {
    // The attributes go in before Version, so each must bring its own leading space, and Version
    // stays the root's last attribute. The root binds tfd even when the body has no stamp. Cases
    // with an empty body therefore also show that a namespace merely declared, with no element
    // using it, gets no pair.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
           "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\"" +
           attributes + " Version=\"4.0\">\n<cfdi:Complemento>" + body + "</cfdi:Complemento>\n</cfdi:Comprobante>\n";
}

// A root with nothing around its body.
std::string Bare(const std::string& attributes, const std::string& body) {
    // Binds cfdi alone: a tfd prefix in the attributes or body is unbound here unless declared
    // there, whereas Root binds it.
    return "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\"" + attributes + " Version=\"4.0\">" + body +
           "</cfdi:Comprobante>";
}

// The root's attributes once a new one is put after its last.
std::string RootWith(const std::string& attributes, const std::string& added) {
    // Built with an empty body, so it suits only cases where the root alone changes.
    std::string document = Root(attributes, "");
    // 14 is the length of the searched text: a space, the seven letters of Version, the equals
    // sign and the five characters of the quoted 4.0. The insertion thus lands just past the
    // closing quote. The XML declaration's own version is in lower case and does not match.
    document.insert(document.find(" Version=\"4.0\"") + 14, added);
    return document;
}

// Begins with a space, like Located, so the pieces can be joined one after another in a start tag.
std::string Xsi() { return std::string(" xmlns:xsi=\"") + kXsiNs + "\""; }
// Sets the pairs in double quotes under the prefix xsi; cases with other quotes or another prefix
// spell the attribute out themselves.
std::string Located(const std::string& pairs) { return " xsi:schemaLocation=\"" + pairs + "\""; }

// Version comes before UUID, and the stamp rule's opening is not used, so the pair is expected as
// a new attribute after UUID. The text must end in the two characters of the empty-element close:
// a case cuts exactly those off to build its expected result.
const std::string kStamp =
    R"(<tfd:TimbreFiscalDigital xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" Version="1.1" UUID="x"/>)";

// Drops the reason and keeps the text alone, so a caller who cares why a document was left has to
// decide it separately.
std::string Completed(const std::string& document) {
    return app::Aplicadas(document, DecideUbicaciones(document).ediciones);
}

// One row of the table: the document, the exact text expected from it and the reason expected.
struct Caso {
    // Shown through SCOPED_TRACE, so that a failure in the shared loop names its row.
    const char* what;
    std::string before;
    std::string after;  // the same as before for a document left as it is
    // Rows that give three values take this default, meaning the document is complete or can be
    // completed; a row for a document that is left must name its reason.
    Falta falta = Falta::kNinguna;
};

// Expected texts are written whole rather than as edits, so a misplaced space or quote fails the
// row.
std::vector<Caso> Casos() {
    const std::string xsi = Xsi();
    // A root that already has its own pair, so any change in a row using it must come from the
    // body.
    const std::string root = xsi + Located(kCfd4Pair);
    std::string seedStamp = kOpening + kUuid;
    // The rows go from complete documents through insertions, the misspelled xmlns:schemaLocation
    // and corrected locations to documents that are left. Two rules are easy to miss. A pair
    // appended to an existing value is preceded by a space even when that value is empty, as in
    // the single-quoted stamp. And a value with an odd count of parts is not appended to: one part
    // plus a pair would make three, read two by two from the wrong start, so the pair goes to the
    // next element using that namespace.
    return {
        {"complete, the stamp's pair on the root", Root(xsi + Located(std::string(kCfd4Pair) + " " + kTfd11Pair), kStamp),
         Root(xsi + Located(std::string(kCfd4Pair) + " " + kTfd11Pair), kStamp)},
        {"the stamp rule's opening gets the stamp rule's insertion", Root(root, seedStamp),
         Root(root, kOpening + " " + kAttribute + " " + kUuid)},
        {"a stamp of another shape gets a new attribute after its last", Root(root, kStamp),
         Root(root, kStamp.substr(0, kStamp.size() - 2) + Located(kTfd11Pair) + "/>")},
        {"a complement's pair on the complement",
         Root(xsi + Located(std::string(kCfd4Pair) + " " + kTfd11Pair),
              "<implocal:ImpuestosLocales xmlns:implocal=\"http://www.sat.gob.mx/implocal\" version=\"1.0\"/>"),
         Root(xsi + Located(std::string(kCfd4Pair) + " " + kTfd11Pair),
              "<implocal:ImpuestosLocales xmlns:implocal=\"http://www.sat.gob.mx/implocal\" version=\"1.0\"" +
                  Located(kImplocalPair) + "/>")},
        {"appended inside the value the element has, in its quotes",
         Root(" xmlns:xsi='" + std::string(kXsiNs) + "' xsi:schemaLocation='" + kCfd4Pair + "'",
              "<tfd:TimbreFiscalDigital xmlns:tfd='http://www.sat.gob.mx/TimbreFiscalDigital' Version='1.1' "
              "xsi:schemaLocation=''/>"),
         Root(" xmlns:xsi='" + std::string(kXsiNs) + "' xsi:schemaLocation='" + kCfd4Pair + "'",
              "<tfd:TimbreFiscalDigital xmlns:tfd='http://www.sat.gob.mx/TimbreFiscalDigital' Version='1.1' "
              "xsi:schemaLocation=' " + std::string(kTfd11Pair) + "'/>")},
        {"no xsi bound: declared first", Root("", ""), RootWith("", xsi + Located(kCfd4Pair))},
        {"another prefix bound to the schema-instance namespace is used",
         Root(" xmlns:i=\"" + std::string(kXsiNs) + "\"", ""),
         RootWith(" xmlns:i=\"" + std::string(kXsiNs) + "\"", " i:schemaLocation=\"" + std::string(kCfd4Pair) + "\"")},
        {"a default namespace and another prefix for the stamp",
         "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/4\"" + xsi + Located(kCfd4Pair) +
             " Version=\"4.0\"><t:TimbreFiscalDigital xmlns:t=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
             "Version=\"1.1\"/></Comprobante>",
         "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/4\"" + xsi + Located(kCfd4Pair) +
             " Version=\"4.0\"><t:TimbreFiscalDigital xmlns:t=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
             "Version=\"1.1\"" + Located(kTfd11Pair) + "/></Comprobante>"},
        {"the typo renamed", Root(xsi + " xmlns:schemaLocation=\"" + kCfd4Pair + " " + kTfd11Pair + "\"", kStamp),
         Root(xsi + Located(std::string(kCfd4Pair) + " " + kTfd11Pair), kStamp)},
        {"the typo renamed, xsi declared with it", Root(" xmlns:schemaLocation=\"" + std::string(kCfd4Pair) + "\"", ""),
         Root(xsi + Located(kCfd4Pair), "")},
        {"the typo merged into the element's own value",
         Root(xsi + Located(kCfd4Pair) + " xmlns:schemaLocation=\"" + kTfd11Pair + "\"", kStamp),
         Root(xsi + Located(std::string(kCfd4Pair) + " " + kTfd11Pair), kStamp)},
        {"an old SAT location corrected, for the version the stamp declares",
         Root(xsi + Located(std::string(kCfd4Pair) +
                            " http://www.sat.gob.mx/TimbreFiscalDigital "
                            "http://www.sat.gob.mx/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd"),
              kStamp),
         Root(xsi + Located(std::string(kCfd4Pair) + " " + kTfd11Pair), kStamp)},
        {"another version's schema corrected",
         Root(xsi + Located("http://www.sat.gob.mx/cfd/4 http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv33.xsd"), ""),
         Root(xsi + Located(kCfd4Pair), "")},
        {"relative and foreign locations stay",
         Root(xsi + Located("http://www.sat.gob.mx/cfd/4 cfdv40.xsd http://www.sat.gob.mx/TimbreFiscalDigital "
                            "http://example.com/tfd.xsd"),
              kStamp),
         Root(xsi + Located("http://www.sat.gob.mx/cfd/4 cfdv40.xsd http://www.sat.gob.mx/TimbreFiscalDigital "
                            "http://example.com/tfd.xsd"),
              kStamp)},
        {"markup in a comment, CDATA and a processing instruction is no use",
         Root(root, "<!-- <tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\"> -->"
                    "<?pi <tfd:TimbreFiscalDigital?><x:a xmlns:x=\"urn:x\"><![CDATA[<tfd:TimbreFiscalDigital "
                    "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\">]]></x:a>"),
         Root(root, "<!-- <tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\"> -->"
                    "<?pi <tfd:TimbreFiscalDigital?><x:a xmlns:x=\"urn:x\"><![CDATA[<tfd:TimbreFiscalDigital "
                    "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\">]]></x:a>")},
        {"a bare DOCTYPE is passed over", "<!DOCTYPE cfdi:Comprobante>" + Root(root, ""),
         "<!DOCTYPE cfdi:Comprobante>" + Root(root, "")},
        {"an odd value takes no pair: the next element that uses the namespace does",
         Bare(xsi + Located("http://www.sat.gob.mx/cfd/4"), "<cfdi:Emisor/>"),
         Bare(xsi + Located("http://www.sat.gob.mx/cfd/4"), "<cfdi:Emisor" + Located(kCfd4Pair) + "/>")},
        {"an odd value and no other element", Bare(xsi + Located("http://www.sat.gob.mx/cfd/4"), ""),
         Bare(xsi + Located("http://www.sat.gob.mx/cfd/4"), ""), Falta::kValorImpar},
        {"xsi bound to another namespace", Root(" xmlns:xsi=\"urn:otro\"", ""), Root(" xmlns:xsi=\"urn:otro\"", ""),
         Falta::kXsiAjeno},
        {"a stamp without its version", Root(root, "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\"/>"),
         Root(root, "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\"/>"),
         Falta::kSinVersion},
        {"a stamp of a version no one published",
         Root(root, "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"1.2\"/>"),
         Root(root, "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"1.2\"/>"),
         Falta::kVersionDesconocida},
        {"a SAT namespace the table does not have", Root(root, "<n:x xmlns:n=\"http://www.sat.gob.mx/nuevo\"/>"),
         Root(root, "<n:x xmlns:n=\"http://www.sat.gob.mx/nuevo\"/>"), Falta::kSinUbicacionConocida},
        {"no SAT namespace", "<a xmlns=\"urn:a\"/>", "<a xmlns=\"urn:a\"/>", Falta::kSinEspacioSat},
        {"a DOCTYPE that declares an entity",
         "<!DOCTYPE c [<!ENTITY e \"x\">]>" + Root("", ""), "<!DOCTYPE c [<!ENTITY e \"x\">]>" + Root("", ""),
         Falta::kDoctype},
    };
}

}  // namespace

// Each row is decided as bytes, then its result is decided again, then the same text is decided as
// UTF-16. A new row in Casos() gets all these checks without further code.
TEST(DecisionUbicacionesTest, EachDocumentComesOutCompletedOrLeftWithItsReason) {
    for (const Caso& caso : Casos()) {
        SCOPED_TRACE(caso.what);
        const app::DecisionUbicaciones decision = DecideUbicaciones(caso.before);
        EXPECT_EQ(decision.falta, caso.falta);
        // The flag follows the reason, not the edits: the first row needs no edit and is still
        // expected to be done.
        EXPECT_EQ(decision.hecho, caso.falta == Falta::kNinguna);
        EXPECT_EQ(app::Aplicadas(caso.before, decision.ediciones), caso.after);
        // Done once, there is nothing more to do.
        if (caso.falta == Falta::kNinguna) {
            // Skipped for documents left with a reason, whose expected text is the input itself
            // and would just be decided the same way twice.
            EXPECT_TRUE(DecideUbicaciones(caso.after).ediciones.empty());
        }
        // UTF-16 decides alike, at the same positions.
        const std::u16string wide(caso.before.begin(), caso.before.end());
        // The wide text copies each char into one unit, which is right for ASCII, where bytes and
        // units have equal values and positions. A row with other characters would need a real
        // conversion.
        const app::DecisionUbicaciones inWide = DecideUbicaciones(std::u16string_view(wide));
        EXPECT_EQ(inWide.falta, decision.falta);
        EXPECT_EQ(app::Aplicadas(wide, inWide.ediciones), std::u16string(caso.after.begin(), caso.after.end()));
    }
}

// Ties the two rules together: on the opening both recognise, they must give the same edit at the
// same position, so it makes no difference which one handles such an invoice.
TEST(DecisionUbicacionesTest, TheStampRulesOpeningGetsExactlyTheStampRulesEdit) {
    const std::string document = Root(Xsi() + Located(kCfd4Pair), kOpening + kUuid);
    const app::Decision seed = app::Decide1803(std::string_view(document));
    // ASSERT rather than EXPECT, here and for the other decision, because the lines below index
    // the first edit and must not run on an empty list.
    ASSERT_EQ(seed.ediciones.size(), 1u);
    const app::DecisionUbicaciones decision = DecideUbicaciones(document);
    ASSERT_EQ(decision.ediciones.size(), 1u);
    EXPECT_EQ(decision.ediciones[0].at, seed.ediciones[0].at);
    // The stamp rule's text is copied element by element into a std::string so that the two can be
    // compared.
    EXPECT_EQ(decision.ediciones[0].texto, std::string(seed.ediciones[0].texto.begin(), seed.ediciones[0].texto.end()));
}

// Being left means three things together: the malformed reason, no edits at all, and not done.
TEST(DecisionUbicacionesTest, DocumentsNotWellFormedWhereItReadsAreLeft) {
    // Has xsi but no locations, so unbroken it would get edits on the root and on the stamp. The
    // cuts made from it therefore show that edits already due earlier in the text are not handed
    // out once a fault is met. The added 7, for example, keeps UUID, the equals sign, the opening
    // quote and the x, and loses the closing quote.
    const std::string whole = Root(Xsi(), kStamp);
    const std::vector<std::string> broken = {
        whole.substr(0, whole.find("Version=\"1.1\"") + 5),     // cut in a start tag
        whole.substr(0, whole.find("UUID=\"x\"") + 7),           // cut in a value
        whole.substr(0, whole.rfind("</cfdi:Complemento>")),     // elements left open
        Root(Xsi(), "<t:TimbreFiscalDigital Version=\"1.1\"/>"),  // a prefix bound to nothing
        Root(Xsi(), "<a></b>"),                                  // an end tag of another element
        Root(Xsi(), "<a></ab>"),                                 // another whose name begins as its own
        Root(Xsi(), "<a x=\"1\"y=\"2\"/>"),                      // attributes run together
        Root(Xsi(), "<a xmlns:x=\"<\"/>"),  // a declaration that cannot be one
        Root(" xmlns:8si=\"" + std::string(kXsiNs) + "\"", ""),  // a prefix that is no name
        Root(Xsi(), "<!-- unclosed"),
        whole + "<otra/>",  // a second root
        Root(Xsi() + " xmlns:schemaLocation=\"a b\" xmlns:schemaLocation=\"c d\"", ""),  // an attribute twice
        Root(Xsi() + " Version=\"3.3\"", ""),
        Root(Xsi() + " xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"\" i:schemaLocation=\"\"",
             ""),
    };
    // The last document repeats an attribute by namespace rather than by spelling: xsi and i are
    // bound to the same one, so both schemaLocation attributes have the same expanded name.
    for (const std::string& document : broken) {
        SCOPED_TRACE(document);
        const app::DecisionUbicaciones decision = DecideUbicaciones(document);
        EXPECT_EQ(decision.falta, Falta::kMalFormado);
        EXPECT_TRUE(decision.ediciones.empty());
        EXPECT_FALSE(decision.hecho);
    }
}

// Guards against fixed limits on attributes or depth: the element that needs the pair is the
// innermost, after everything else has been opened.
TEST(DecisionUbicacionesTest, ManyAttributesAndDeepNestingAreReadToTheEnd) {
    std::string attributes;
    // The number makes each name different, a0 to a9999; a repeated name would make the document
    // malformed and end the test for another reason.
    for (int i = 0; i < 10000; ++i) attributes += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    std::string deep;
    for (int i = 0; i < 1000; ++i) deep += "<cfdi:Nodo>";
    deep += kStamp;
    // Closes as many elements as were opened above; the two counts must stay equal.
    for (int i = 0; i < 1000; ++i) deep += "</cfdi:Nodo>";
    const std::string document = Root(Xsi() + Located(kCfd4Pair) + attributes, deep);
    const app::DecisionUbicaciones decision = DecideUbicaciones(document);
    EXPECT_EQ(decision.falta, Falta::kNinguna);
    // The thousand nested elements use the CFDI namespace, whose pair is on the root already, so
    // the stamp's namespace is the single addition.
    EXPECT_EQ(decision.agregados, std::vector<std::string>{"http://www.sat.gob.mx/TimbreFiscalDigital"});
    EXPECT_NE(Completed(document).find("Version=\"1.1\" UUID=\"x\"" + Located(kTfd11Pair) + "/>"), std::string::npos);
}

// Bytes are read sixteen at a time, UTF-16 one unit at a time: both decide
// alike on names and values of every length around the blocks' sizes, and
// on every cut of a document; a batch's reader decides as a fresh one.
TEST(DecisionUbicacionesTest, BytesReadABlockAtATimeDecideAsUtf16) {
    // One reader for every document below, well-formed or not, so anything it kept from an earlier
    // document would show as a difference from a fresh decision.
    app::LectorUbicaciones batch;
    // Compares three ways of deciding one document: bytes, UTF-16 and the reused reader. It asks
    // that they agree, not that the outcome be a particular one, so malformed text is as useful
    // here as good text.
    auto alike = [&](const std::string& document) {
        SCOPED_TRACE(document);
        const app::DecisionUbicaciones bytes = DecideUbicaciones(document);
        const std::string completed = app::Aplicadas(document, bytes.ediciones);
        const std::u16string wide(document.begin(), document.end());
        const app::DecisionUbicaciones units = DecideUbicaciones(std::u16string_view(wide));
        EXPECT_EQ(units.falta, bytes.falta);
        // The namespaces used are compared too, since two decisions could give the same edits
        // after reading the elements differently.
        EXPECT_EQ(units.usados, bytes.usados);
        EXPECT_EQ(app::Aplicadas(wide, units.ediciones), std::u16string(completed.begin(), completed.end()));
        const app::DecisionUbicaciones reused = batch.Decide(document);
        EXPECT_EQ(reused.falta, bytes.falta);
        EXPECT_EQ(reused.usados, bytes.usados);
        EXPECT_EQ(app::Aplicadas(document, reused.ediciones), completed);
    };
    // Names of 1 to 40 characters pass the block edges at 16 and 32; values are twice as long, up
    // to 80, and cross further ones. Growing the name also shifts where everything after it falls
    // within a block.
    for (int n = 1; n <= 40; ++n) {
        const std::string name(std::size_t(n), 'N');
        const std::string value(std::size_t(n * 2), 'v');
        // The forms put each kind of delimiter after the name: an equals sign, a space, a tab, a
        // colon, or a character no name may hold. Some are malformed on purpose, such as a second
        // colon, an unbound prefix or a less-than sign inside a value.
        for (const std::string& attributes :
             {" " + name + "=\"" + value + "\"", " tfd:" + name + "=\"1\"", " " + name + "=\"a\" x=\"1\"",
              " " + name + " = '" + value + "'", " " + name + "\t=\"\"", " xmlns:a" + name + "=\"urn:" + value + "\"",
              " a:" + name + "=\"1\"", " tfd:" + name + ":c=\"1\"", " " + name + "#=\"1\"", " " + name + "=\"<\""}) {
            alike(Root(Xsi() + Located(kCfd4Pair) + attributes, kStamp));
            // Uses the same name in an empty element and in a start and end tag, the latter with a
            // space before its close, so the comparison of end tag with start tag also meets every
            // length.
            alike(Bare(attributes, "<cfdi:" + name + "/><cfdi:" + name + "></cfdi:" + name + " >"));
        }
    }
    const std::string document = Root(Xsi() + Located(kCfd4Pair) + " Serie=\"A\" Folio=\"61783\"", kStamp);
    // Runs up to and including the full size: the first document is empty and the last is whole,
    // with every possible truncation between them.
    for (std::size_t cut = 0; cut <= document.size(); ++cut) alike(document.substr(0, cut));
}

// U+0134 and U+0131 end in the bytes of '4' and '1': a UTF-16 namespace or
// version holding them is none of the table's.
TEST(DecisionUbicacionesTest, Utf16UnitsBeyondAByteMatchNoNamespaceOrVersion) {
    // Written out as UTF-16 because Xsi() gives bytes.
    const std::u16string xsi = u" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
    const std::u16string otherNamespace = u"<c:Comprobante xmlns:c=\"http://www.sat.gob.mx/cfd/\u0134\"" + xsi +
                                          u" Version=\"4.0\"/>";
    // Cut down to its low byte, the last unit would turn the namespace into that of CFDI 4.0 and
    // the document would be completed. Read whole, it is a SAT namespace without a row, hence this
    // reason and not the one for having no SAT namespace.
    EXPECT_EQ(DecideUbicaciones(std::u16string_view(otherNamespace)).falta, Falta::kSinUbicacionConocida);
    // The root already has its pair, which leaves the stamp's version as the one open question.
    const std::u16string otherVersion =
        u"<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\"" + xsi +
        u" xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/4 http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd\" "
        u"Version=\"4.0\"><tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
        u"Version=\"1.\u0131\"/></cfdi:Comprobante>";
    // Reduced to bytes the version would read 1.1, which the table has, and the stamp would
    // wrongly get a pair.
    EXPECT_EQ(DecideUbicaciones(std::u16string_view(otherVersion)).falta, Falta::kVersionDesconocida);
}

// One document that calls for all three parts of the message: the stamp's pair is missing, the
// root's location is for another version, and the attribute is misspelled.
TEST(DecisionUbicacionesTest, TheLineSaysWhatWasDone) {
    const std::string document =
        Root(Xsi() + " xmlns:schemaLocation=\"http://www.sat.gob.mx/cfd/4 "
                     "http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv33.xsd\"",
             kStamp);
    const app::DecisionUbicaciones decision = DecideUbicaciones(document);
    EXPECT_EQ(decision.Linea(u"C:\\f\\a.xml", false),
              u"xsi:schemaLocation completado (agregado http://www.sat.gob.mx/TimbreFiscalDigital; corregido "
              u"http://www.sat.gob.mx/cfd/4; xmlns:schemaLocation renombrado) en C:\\f\\a.xml");
    // With true the wording turns conditional, for edits that would be made. The 36 characters run
    // through the opening parenthesis and the first letter of the list, enough to tell the two
    // wordings apart.
    EXPECT_EQ(decision.Linea(u"C:\\f\\a.xml", true).substr(0, 36), u"xsi:schemaLocation se completaria (a");
    // A complete document gives an empty line, so a caller can tell from the text that there is
    // nothing to report.
    EXPECT_EQ(DecideUbicaciones(Root(Xsi() + Located(kCfd4Pair), "")).Linea(u"C:\\f\\a.xml", false), u"");
    EXPECT_EQ(DecideUbicaciones(Root(" xmlns:xsi=\"urn:otro\"", "")).Linea(u"C:\\f\\a.xml", false),
              u"No se puede completar el prefijo xsi es de otro espacio de nombres C:\\f\\a.xml");
}

// Rules for whoever adds a row: keep it next to the others of its namespace, with a version of its
// own and a full address on the SAT's site.
TEST(DecisionUbicacionesTest, TheTableKeepsEachNamespacesRowsTogetherAndOnTheSatsSite) {
    const auto table = app::UbicacionesSat();
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(std::string(table[i].espacio) + " " + std::string(table[i].version));
        EXPECT_TRUE(table[i].espacio.starts_with("http://www.sat.gob.mx/"));
        EXPECT_TRUE(table[i].ubicacion.starts_with("http://www.sat.gob.mx/"));
        EXPECT_TRUE(table[i].ubicacion.ends_with(".xsd"));
        // Looks for the next row of the same namespace and stops there; later ones are checked
        // when i reaches them. With rows A, B, A, the first A finds its match at 2 where 1 is
        // expected, and the test fails.
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            if (table[j].espacio != table[i].espacio) continue;
            EXPECT_EQ(j, i + 1) << "rows of one namespace apart";
            EXPECT_NE(table[j].version, table[i].version);
            break;
        }
    }
}
