#pragma once

#include <algorithm>
#include <string>

// The stamp opening that gets repaired and the attribute it gets, written out
// here rather than taken from the code, so a wrong piece there shows.
inline const std::string kOpening =
    R"(<tfd:TimbreFiscalDigital xmlns:xsd="http://www.w3.org/2001/XMLSchema" )"
    R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" Version="1.1")";
inline const std::string kAttribute =
    R"(xsi:schemaLocation="http://www.sat.gob.mx/TimbreFiscalDigital )"
    R"(http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd")";

// Schema location pairs (a namespace and the SAT's location of its schema),
// written out as above.
inline constexpr char kCfd4Pair[] =
    "http://www.sat.gob.mx/cfd/4 http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd";
inline constexpr char kTfd11Pair[] =
    "http://www.sat.gob.mx/TimbreFiscalDigital "
    "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd";
inline constexpr char kImplocalPair[] =
    "http://www.sat.gob.mx/implocal http://www.sat.gob.mx/sitio_internet/cfd/implocal/implocal.xsd";

// The rest of a stamp after its opening, and an invoice around a stamp.
inline const std::string kUuid =
    R"( UUID="ABCDEF01-2345-6789-ABCD-EF0123456789" FechaTimbrado="2018-03-05T10:00:00"/>)";

inline std::string Invoice(const std::string& stamp) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<cfdi:Comprobante Version=\"3.3\">\r\n"
           "<cfdi:Complemento>" + stamp + "</cfdi:Complemento>\r\n</cfdi:Comprobante>\r\n";
}

// The same text with every double quote made a single one, as one provider
// writes its stamps.
inline std::string SingleQuoted(std::string text) {
    std::replace(text.begin(), text.end(), '"', '\'');
    return text;
}

// A stamp of version 1.0 with its own schema location, and the payroll
// complement of version 1.1 that follows it in the same invoice.
inline const std::string kStamp10 =
    R"(<tfd:TimbreFiscalDigital xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" )"
    R"(xsi:schemaLocation="http://www.sat.gob.mx/TimbreFiscalDigital )"
    R"(http://www.sat.gob.mx/sitio_internet/timbrefiscaldigital/TimbreFiscalDigital.xsd" version="1.0" )"
    R"(UUID="ABCDEF01-2345-6789-ABCD-EF0123456789"/>)";
inline const std::string kPayroll11 = R"(<nomina12:Nomina Version="1.1" TipoNomina="O"/>)";
