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
    UbicacionSat{"http://www.sat.gob.mx/CartaPorte", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/CartaPorte/CartaPorte.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/CartaPorte20", "2.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/CartaPorte/CartaPorte20.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/ComercioExterior", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/ComercioExterior/ComercioExterior10.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/ComercioExterior11", "1.1",
                 "http://www.sat.gob.mx/sitio_internet/cfd/ComercioExterior11/ComercioExterior11.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/ComercioExterior20", "2.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/ComercioExterior20/ComercioExterior20.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/donat", "1.1",
                 "http://www.sat.gob.mx/sitio_internet/cfd/donat/donat11.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/divisas", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/divisas/divisas.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/leyendasFiscales", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/leyendasFiscales/leyendasFisc.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/pfic", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/pfic/pfic.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/TuristaPasajeroExtranjero", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/TuristaPasajeroExtranjero/TuristaPasajeroExtranjero.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/spei", "",
                 "http://www.sat.gob.mx/sitio_internet/cfd/spei/spei.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/ventavehiculos", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/ventavehiculos/ventavehiculos.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/ventavehiculos", "1.1",
                 "http://www.sat.gob.mx/sitio_internet/cfd/ventavehiculos/ventavehiculos11.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/terceros", "1.1",
                 "http://www.sat.gob.mx/sitio_internet/cfd/terceros/terceros11.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/consumodecombustibles", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/consumodecombustibles/consumodecombustibles.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/ConsumoDeCombustibles11", "1.1",
                 "http://www.sat.gob.mx/sitio_internet/cfd/consumodecombustibles/consumodeCombustibles11.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/ecc", "",
                 "http://www.sat.gob.mx/sitio_internet/cfd/ecc/ecc.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/EstadoDeCuentaCombustible", "1.1",
                 "http://www.sat.gob.mx/sitio_internet/cfd/EstadoDeCuentaCombustible/ecc11.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/EstadoDeCuentaCombustible12", "1.2",
                 "http://www.sat.gob.mx/sitio_internet/cfd/EstadoDeCuentaCombustible/ecc12.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/ecb", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/ecb/ecb.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/valesdedespensa", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/valesdedespensa/valesdedespensa.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/notariospublicos", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/notariospublicos/notariospublicos.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/servicioparcialconstruccion", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/servicioparcialconstruccion/servicioparcialconstruccion.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/renovacionysustitucionvehiculos", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/renovacionysustitucionvehiculos/renovacionysustitucionvehiculos.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/certificadodestruccion", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/certificadodestruccion/certificadodedestruccion.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/arteantiguedades", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/arteantiguedades/obrasarteantiguedades.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/acreditamiento", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/acreditamiento/AcreditamientoIEPS10.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/GastosHidrocarburos10", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/GastosHidrocarburos10/GastosHidrocarburos10.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/IngresosHidrocarburos10", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/IngresosHidrocarburos10/IngresosHidrocarburos.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/ine", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/ine/ine10.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/ine", "1.1",
                 "http://www.sat.gob.mx/sitio_internet/cfd/ine/ine11.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/pagoenespecie", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/pagoenespecie/pagoenespecie.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/vehiculousado", "1.0",
                 "http://www.sat.gob.mx/sitio_internet/cfd/vehiculousado/vehiculousado.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/psgecfd", "",
                 "http://www.sat.gob.mx/sitio_internet/cfd/psgecfd/psgecfd.xsd"},
    UbicacionSat{"http://www.sat.gob.mx/esquemas/retencionpago/1/planesderetiro", "1.0",
                 "http://www.sat.gob.mx/esquemas/retencionpago/1/planesderetiro/planesderetiro.xsd"},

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
