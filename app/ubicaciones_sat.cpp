// Where the SAT publishes the schema of each namespace and version an
// invoice may use: the namespace is the schema's targetNamespace, the
// version the value its root element's Version (or version) attribute is
// fixed to, the location the schema's address on the SAT's site. Rows of one
// namespace stand together.
#include <array>
#include <span>

#include "app/decision_ubicaciones.h"

namespace app {

namespace {

constexpr std::array kUbicaciones = {
    // Invoices, retentions and the stamp.
    UbicacionSat{"http://www.sat.gob.mx/cfd/2", "2.0", "http://www.sat.gob.mx/sitio_internet/cfd/2/cfdv2.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/cfd/2", "2.2", "http://www.sat.gob.mx/sitio_internet/cfd/2/cfdv22.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/cfd/3", "3.0", "http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv3.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/cfd/3", "3.2", "http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv32.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/cfd/3", "3.3", "http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv33.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/cfd/4", "4.0", "http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/esquemas/retencionpago/1", "1.0",
                 "http://www.sat.gob.mx/esquemas/retencionpago/1/retencionpagov1.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/esquemas/retencionpago/2", "2.0",
                 "http://www.sat.gob.mx/esquemas/retencionpago/2/retencionpagov2.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/TimbreFiscalDigital", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigital.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/TimbreFiscalDigital", "1.1",
                 "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd"},

    // Complements of invoices.
    UbicacionSat{"http://www.sat.gob.mx/Pagos", "1.0", "http://www.sat.gob.mx/sitio_internet/cfd/Pagos/Pagos10.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/Pagos20", "2.0", "http://www.sat.gob.mx/sitio_internet/cfd/Pagos/Pagos20.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/nomina", "1.1", "http://www.sat.gob.mx/sitio_internet/cfd/nomina/nomina11.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/nomina12", "1.2",
                 "http://www.sat.gob.mx/sitio_internet/cfd/nomina/nomina12.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/CartaPorte30", "3.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/CartaPorte/CartaPorte30.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/CartaPorte31", "3.1",
                 "http://www.sat.gob.mx/sitio_internet/cfd/CartaPorte/CartaPorte31.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/implocal", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/implocal/implocal.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/iedu", "1.0", "http://www.sat.gob.mx/sitio_internet/cfd/iedu/iedu.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/registrofiscal", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/cfdiregistrofiscal/cfdiregistrofiscal.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/detallista", "",
                 "http://www.sat.gob.mx/sitio_internet/cfd/detallista/detallista.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/aerolineas", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/aerolineas/aerolineas.xsd"},

    // Complements of retentions.
    UbicacionSat{"http://www.sat.gob.mx/esquemas/retencionpago/1/arrendamientoenfideicomiso", "1.0",
                 "http://www.sat.gob.mx/esquemas/retencionpago/1/arrendamientoenfideicomiso/"
                 "arrendamientoenfideicomiso.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/esquemas/retencionpago/1/dividendos", "1.0",
                 "http://www.sat.gob.mx/esquemas/retencionpago/1/dividendos/dividendos.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/esquemas/retencionpago/1/enajenaciondeacciones", "1.0",
                 "http://www.sat.gob.mx/esquemas/retencionpago/1/enajenaciondeacciones/enajenaciondeacciones.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/esquemas/retencionpago/1/fideicomisonoempresarial", "1.0",
                 "http://www.sat.gob.mx/esquemas/retencionpago/1/fideicomisonoempresarial/"
                 "fideicomisonoempresarial.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/esquemas/retencionpago/1/intereses", "1.0",
                 "http://www.sat.gob.mx/esquemas/retencionpago/1/intereses/intereses.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/esquemas/retencionpago/1/intereseshipotecarios", "1.0",
                 "http://www.sat.gob.mx/esquemas/retencionpago/1/intereseshipotecarios/intereseshipotecarios.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/esquemas/retencionpago/1/operacionesconderivados", "1.0",
                 "http://www.sat.gob.mx/esquemas/retencionpago/1/operacionesconderivados/"
                 "operacionesconderivados.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/esquemas/retencionpago/1/pagosaextranjeros", "1.0",
                 "http://www.sat.gob.mx/esquemas/retencionpago/1/pagosaextranjeros/pagosaextranjeros.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/esquemas/retencionpago/1/planesderetiro11", "1.1",
                 "http://www.sat.gob.mx/esquemas/retencionpago/1/planesderetiro11/planesderetiro11.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/esquemas/retencionpago/1/premios", "1.0",
                 "http://www.sat.gob.mx/esquemas/retencionpago/1/premios/premios.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/esquemas/retencionpago/1/sectorfinanciero", "1.0",
                 "http://www.sat.gob.mx/esquemas/retencionpago/1/sectorfinanciero/sectorfinanciero.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/esquemas/retencionpago/1/PlataformasTecnologicas10", "1.0",
                 "http://www.sat.gob.mx/esquemas/retencionpago/1/PlataformasTecnologicas10/"
                 "ServiciosPlataformasTecnologicas10.xsd"},
};

}  // namespace

std::span<const UbicacionSat> UbicacionesSat() { return kUbicaciones; }

}  // namespace app
