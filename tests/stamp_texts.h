#pragma once

#include <string>

// The stamp opening that gets repaired and the attribute it gets, written out
// here rather than taken from the code, so a wrong piece there shows.
inline const std::string kOpening =
    R"(<tfd:TimbreFiscalDigital xmlns:xsd="http://www.w3.org/2001/XMLSchema" )"
    R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" Version="1.1")";
inline const std::string kAttribute =
    R"(xsi:schemaLocation="http://www.sat.gob.mx/TimbreFiscalDigital )"
    R"(http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd")";
