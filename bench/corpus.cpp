// Writes a folder of CFDI-like invoices for the benchmarks: realistic sizes
// and shapes, and a chosen mix of already correct, repairable and other
// files (no stamp, or a stamp of another version). Deterministic per seed.
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <string_view>

#include "tests/stamp_texts.h"

namespace {

enum class Kind { kCorrect, kRepairable, kOther };

class Generator {
public:
    explicit Generator(unsigned long long seed) : random_(seed) {}

    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool Chance(int percent) { return Between(1, 100) <= percent; }

    std::string Base64(int length) {
        static constexpr std::string_view kDigits =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string text;
        for (int i = 0; i < length; ++i) text += kDigits[static_cast<std::size_t>(Between(0, 63))];
        return text + "==";
    }

    std::string Hex(int length) {
        static constexpr std::string_view kDigits = "0123456789ABCDEF";
        std::string text;
        for (int i = 0; i < length; ++i) text += kDigits[static_cast<std::size_t>(Between(0, 15))];
        return text;
    }

    std::string Uuid() { return Hex(8) + "-" + Hex(4) + "-" + Hex(4) + "-" + Hex(4) + "-" + Hex(12); }

    std::string Amount() { return std::to_string(Between(1, 99999)) + "." + std::to_string(Between(10, 99)); }

    std::string Stamp(Kind kind, const std::string& uuid) {
        std::string rest = " UUID=\"" + uuid + "\" FechaTimbrado=\"2018-03-" + std::to_string(Between(10, 28)) +
                           "T10:20:30\" RfcProvCertif=\"SAT970701NN3\" SelloCFD=\"" + Base64(342) +
                           "\" NoCertificadoSAT=\"20001000000300022323\" SelloSAT=\"" + Base64(342) + "\"/>";
        switch (kind) {
            case Kind::kCorrect:
                if (Chance(80)) return kOpening + " " + kAttribute + rest;
                // Written by another stamping service: the attribute first.
                return "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" " +
                       kAttribute + " Version=\"1.1\"" + rest;
            case Kind::kRepairable:
                return kOpening + rest;
            case Kind::kOther:
                if (Chance(50)) return "";
                return "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
                       "version=\"1.0\"" + rest;
        }
        return "";
    }

    std::string Invoice(Kind kind, const std::string& uuid) {
        bool v40 = Chance(50);
        std::string nl = Chance(50) ? "\r\n" : "\n";
        std::string cfd = v40 ? "http://www.sat.gob.mx/cfd/4" : "http://www.sat.gob.mx/cfd/3";
        std::string schema = v40 ? "http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd"
                                 : "http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv33.xsd";
        std::string stamp = Stamp(kind, uuid);
        // The stamp opening that gets repaired declares no tfd prefix; the
        // root declares it, as some issuers write it.
        std::string tfd = stamp.empty() ? "" : " xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\"";
        std::string text = std::string(Chance(30) ? "\xEF\xBB\xBF" : "") +
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nl + "<cfdi:Comprobante xmlns:cfdi=\"" +
                           cfd + "\"" + tfd + " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"" +
                           " xsi:schemaLocation=\"" + cfd + " " + schema + "\" Version=\"" +
                           (v40 ? "4.0" : "3.3") + "\" Serie=\"A\" Folio=\"" + std::to_string(Between(1, 99999)) +
                           "\" Fecha=\"2018-03-05T10:00:00\" Sello=\"" + Base64(342) +
                           "\" FormaPago=\"03\" NoCertificado=\"30001000000300023708\" Certificado=\"" +
                           Base64(Between(1600, 2400)) + "\" SubTotal=\"" + Amount() + "\" Moneda=\"MXN\" Total=\"" +
                           Amount() + "\" TipoDeComprobante=\"I\"" + (v40 ? " Exportacion=\"01\"" : "") +
                           " MetodoPago=\"PUE\" LugarExpedicion=\"06300\">" + nl;
        text += "  <cfdi:Emisor Rfc=\"EKU9003173C9\" Nombre=\"COMERCIALIZADORA PE\xC3\x91" "A Y ASOCIADOS\" "
                "RegimenFiscal=\"601\"/>" + nl;
        text += "  <cfdi:Receptor Rfc=\"XAXX010101000\" Nombre=\"Jos\xC3\xA9 Mar\xC3\xAD" "a L\xC3\xB3pez\" "
                "UsoCFDI=\"G03\"/>" + nl + "  <cfdi:Conceptos>" + nl;
        for (int i = Between(2, 16); i > 0; --i) {
            std::string amount = Amount();
            text += "    <cfdi:Concepto ClaveProdServ=\"" + std::to_string(Between(10000000, 99999999)) +
                    "\" Cantidad=\"" + std::to_string(Between(1, 50)) + "\" ClaveUnidad=\"H87\" Descripcion=\"" +
                    "Art\xC3\xAD" "culo de prueba n\xC3\xBA" "mero " + std::to_string(i) + "\" ValorUnitario=\"" +
                    Amount() + "\" Importe=\"" + amount + "\"" + (v40 ? " ObjetoImp=\"02\"" : "") + ">" + nl +
                    "      <cfdi:Impuestos><cfdi:Traslados><cfdi:Traslado Base=\"" + amount +
                    "\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"" + Amount() +
                    "\"/></cfdi:Traslados></cfdi:Impuestos>" + nl + "    </cfdi:Concepto>" + nl;
        }
        text += "  </cfdi:Conceptos>" + nl + "  <cfdi:Complemento>" + nl + "    " + stamp + nl +
                "  </cfdi:Complemento>" + nl + "</cfdi:Comprobante>" + nl;
        return text;
    }

private:
    std::mt19937_64 random_;
};

int Usage() {
    std::cerr << "usage: bench_corpus FOLDER COUNT [CORRECT% REPAIRABLE% [SEED [FOLDERS]]]\n"
                 "  the rest of the files are other ones (no stamp, or not version 1.1);\n"
                 "  FOLDERS spreads them over that many month folders, twelve a client\n"
                 "  (FOLDER/cliente-0001/2018-01, ...)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5 && argc != 6 && argc != 7) return Usage();
    std::string folder = argv[1];
    long count = std::atol(argv[2]);
    int correct = argc > 3 ? std::atoi(argv[3]) : 100;
    int repairable = argc > 3 ? std::atoi(argv[4]) : 0;
    unsigned long long seed = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 2018;
    long folders = argc > 6 ? std::atol(argv[6]) : 0;
    if (count <= 0 || correct < 0 || repairable < 0 || correct + repairable > 100 || folders < 0) return Usage();
    ::mkdir(folder.c_str(), 0755);
    long made = -1;
    std::string month = folder;
    Generator generator(seed);
    for (long i = 0; i < count; ++i) {
        int roll = generator.Between(1, 100);
        Kind kind = roll <= correct ? Kind::kCorrect : roll <= correct + repairable ? Kind::kRepairable : Kind::kOther;
        std::string uuid = generator.Uuid();
        if (folders > 0 && i * folders / count != made) {
            made = i * folders / count;
            char client[32], name[32];
            std::snprintf(client, sizeof client, "/cliente-%04ld", made / 12 + 1);
            std::snprintf(name, sizeof name, "/2018-%02ld", made % 12 + 1);
            ::mkdir((folder + client).c_str(), 0755);
            month = folder + client + name;
            ::mkdir(month.c_str(), 0755);
        }
        std::string path = month + "/" + uuid + ".xml";
        std::ofstream(path, std::ios::binary) << generator.Invoice(kind, uuid);
        // Last written in March 2018, as a month's folder would be.
        utimbuf times{1520244000 + i, 1520244000 + i};
        ::utime(path.c_str(), &times);
    }
    return 0;
}
