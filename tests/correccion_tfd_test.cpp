#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/activity_log.h"
#include "app/correccion_tfd.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/number_text.h"
#include "platform/text_list.h"
#include "platform/unicode.h"
#include "tests/scratch.h"
#include "tests/stamp_texts.h"

namespace fs = std::filesystem;

// Holds the file open for writing, as another program would, until the
// result goes (each backend's own way).
std::shared_ptr<void> HoldForWriting(const fs::path& path);

class CorreccionTest : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        fs::create_directories(Host(C(u"f")));
    }

    static void SetModified(const fs::path& path, HostTime when) { ASSERT_TRUE(SetTimes(path, when, when)) << path; }

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const std::u16string& line : log_.Lines()) lines.push_back(platform::ToUtf8Lossy(line));
        return lines;
    }

    // The correction command over folder, as a batch of its own.
    void Corrige(const std::u16string& folder, bool recurse = false, bool simulate = false) {
        app::Lote lote(log_, simulate);
        app::CorrigeCarpeta(correccion_, lote, folder, recurse);
    }

    app::ActivityLog log_;
    app::CorreccionTfd correccion_{log_};
};

TEST_F(CorreccionTest, PatternsAreThePublishedNames) {
    EXPECT_EQ(app::Patrones1803().sBuscar.size(), 137u);
    EXPECT_EQ(app::Patrones1803().sInsertar.size(), 150u);
    EXPECT_EQ(platform::ToUtf8Lossy(app::Patrones1803().sBuscar), kOpening);
    EXPECT_EQ(platform::ToUtf8Lossy(app::Patrones1803().sInsertar), kAttribute);
    EXPECT_EQ(app::Patrones1803().sBuscar1, u"<tfd:TimbreFiscalDigital");
    EXPECT_EQ(app::Patrones1803().SVersion, u"Version=");
    EXPECT_EQ(app::Patrones1803().SVersionm, u"version=");
    EXPECT_EQ(app::Patrones1803().SVersion11, u"\"1.1\"");
}

TEST_F(CorreccionTest, EveryOutcome) {
    const std::string tfdNs = R"( xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital")";
    struct Case {
        const char* name;
        std::string stamp;
        std::string line;  // after the path's prefix text; empty for none
        bool result;
        std::string after;  // empty when the file must stay as it was
    } cases[] = {
        {"repairable, missing", kOpening + kUuid, "xsi:schemalocation Aplicado a ", true,
         kOpening + " " + kAttribute + " " + kUuid},
        {"repairable, present", kOpening + " " + kAttribute + kUuid, "", true, ""},
        {"no stamp", "<otro/>", "No tiene TFD ", false, ""},
        {"other opening, present", "<tfd:TimbreFiscalDigital" + tfdNs + " " + kAttribute + R"( Version="1.1"/>)", "",
         true, ""},
        {"other opening, 1.0", "<tfd:TimbreFiscalDigital" + tfdNs + R"( version="1.0" UUID="x"/>)",
         "TFD No es Version 1.1 ", false, ""},
        {"other opening, Version 1.0", "<tfd:TimbreFiscalDigital" + tfdNs + R"( Version="1.0"/>)",
         "TFD No es Version 1.1 ", false, ""},
        {"own namespace before 1.1", "<tfd:TimbreFiscalDigital" + tfdNs + R"( Version="1.1" UUID="x"/>)",
         "No se puede corregir tiene TFD pero diferente estructura ", false, ""},
        {"no version at all", "<tfd:TimbreFiscalDigital" + tfdNs + R"( UUID="x"/>)",
         "No se puede corregir tiene TFD pero diferente estructura ", false, ""},
        {"repairable, another schema location",
         kOpening + R"( xsi:schemaLocation="http://www.sat.gob.mx/TimbreFiscalDigital otra.xsd")" + kUuid,
         "No se puede corregir tiene TFD pero diferente estructura ", false, ""},
    };
    for (const Case& c : cases) {
        log_.SetObserver(nullptr);
        const std::u16string afn = C(u"f\\a.xml");
        const fs::path path = Host(afn);
        const std::string before = Invoice(c.stamp);
        WriteFile(path, before);
        std::size_t linesBefore = log_.Lines().size();
        EXPECT_EQ(correccion_.Correccion1803(afn), c.result) << c.name;
        std::vector<std::string> lines = Lines();
        std::vector<std::string> added(lines.begin() + static_cast<long>(linesBefore), lines.end());
        if (c.line.empty()) {
            EXPECT_TRUE(added.empty()) << c.name;
        } else {
            EXPECT_EQ(added, std::vector<std::string>{c.line + Utf8(afn)}) << c.name;
        }
        EXPECT_EQ(ReadFile(path), c.after.empty() ? before : Invoice(c.after)) << c.name;
    }
}

TEST_F(CorreccionTest, ARepairKeepsTheBlankBeforeTheUuidAndPutsTheTimeBack) {
    FixClock(2018, 3, 20, 9, 0, 0, std::chrono::hours(-6));
    const std::u16string afn = C(u"f\\a.xml");
    const fs::path path = Host(afn);
    WriteFile(path, Invoice(kOpening + kUuid));
    SetModified(path, Utc(2018, 3, 5, 16, 15, 37, 2500000));  // 10:15:37.25 local

    EXPECT_TRUE(correccion_.Correccion1803(afn));
    EXPECT_EQ(ReadFile(path), Invoice(kOpening + " " + kAttribute + "  UUID=\"ABCDEF01-2345-6789-ABCD-EF0123456789\""
                                                     " FechaTimbrado=\"2018-03-05T10:00:00\"/>"));
    EXPECT_EQ(WriteTimeOf(path), Utc(2018, 3, 5, 16, 15, 36));

    // The second run finds the attribute and writes nothing: a rewrite would
    // leave the time of the write or the even second.
    SetModified(path, Utc(2018, 3, 5, 16, 15, 37, 2500000));
    const std::string repaired = ReadFile(path);
    EXPECT_TRUE(correccion_.Correccion1803(afn));
    EXPECT_EQ(WriteTimeOf(path), Utc(2018, 3, 5, 16, 15, 37, 2500000));
    EXPECT_EQ(ReadFile(path), repaired);
    EXPECT_EQ(log_.Lines().size(), 1u);
}

TEST_F(CorreccionTest, AMarklessLfFileComesBackWithCrLfAndNothingElseChanged) {
    const std::u16string afn = C(u"f\\a.xml");
    const fs::path path = Host(afn);
    const std::string head = "<?xml version=\"1.0\"?>\n<cfdi:Comprobante Nombre=\"Pe\xC3\xB1" "a\x80\">\n";
    WriteFile(path, head + kOpening + kUuid + "\n</cfdi:Comprobante>");
    EXPECT_TRUE(correccion_.Correccion1803(afn));
    EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\"?>\r\n<cfdi:Comprobante Nombre=\"Pe\xC3\xB1" "a\x80\">\r\n" +
                                  kOpening + " " + kAttribute + " " + kUuid + "\r\n</cfdi:Comprobante>\r\n");
}

TEST_F(CorreccionTest, EachEncodingIsRepairedInItsOwnEncoding) {
    const std::u16string afn = C(u"f\\a.xml");
    const fs::path path = Host(afn);
    const std::string text = Invoice(kOpening + kUuid);
    const std::string repaired = Invoice(kOpening + " " + kAttribute + " " + kUuid);
    auto utf16 = [](const std::string& ascii, bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : ascii) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return bytes;
    };
    struct Case {
        std::string before, after;
    } cases[] = {
        {"\xEF\xBB\xBF" + text, "\xEF\xBB\xBF" + repaired},
        {utf16(text, false), utf16(repaired, false)},
        {utf16(text, true), utf16(repaired, true)},
        // Everything after a NUL is part of the text too.
        {text + std::string("\0tail\r\n", 7), repaired + std::string("\0tail\r\n", 7)},
    };
    for (const Case& c : cases) {
        WriteFile(path, c.before);
        EXPECT_TRUE(correccion_.Correccion1803(afn));
        EXPECT_EQ(ReadFile(path), c.after);
    }
}

// Files read byte for byte or as UTF-8 are decided on their bytes, the rest
// on their text: every stamp must come out the same in every encoding and
// with every kind of line break, breaks inside the tag included.
TEST_F(CorreccionTest, EveryEncodingAndLineBreakDecidesAlike) {
    const std::string tfdNs = R"( xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital")";
    const std::string other = R"( xsi:schemaLocation="http://www.sat.gob.mx/TimbreFiscalDigital otra.xsd")";
    struct Case {
        const char* name;
        std::string stamp;  // "\n" stands for the line break under test
        std::string line;
    } cases[] = {
        {"repairable", kOpening + "\n" + kUuid, "xsi:schemalocation Aplicado a "},
        {"present after a break", kOpening + "\n" + kAttribute + kUuid, ""},
        {"another location after a break", kOpening + "\n" + other + kUuid,
         "No se puede corregir tiene TFD pero diferente estructura "},
        {"another location, break before =", kOpening + R"( xsi:schemaLocation)" + "\n" + R"(="x")" + kUuid,
         "No se puede corregir tiene TFD pero diferente estructura "},
        {"a location past the tag's end", kOpening + "/>\n<x" + other + "/>", "xsi:schemalocation Aplicado a "},
        {"no stamp", "<otro\n/>", "No tiene TFD "},
        {"other opening, 1.0", "<tfd:TimbreFiscalDigital" + tfdNs + "\n" + R"(version="1.0"/>)",
         "TFD No es Version 1.1 "},
        {"other opening, present", "<tfd:TimbreFiscalDigital" + tfdNs + "\n" + kAttribute + R"( Version="1.1"/>)",
         ""},
        {"other opening, 1.1", "<tfd:TimbreFiscalDigital" + tfdNs + "\n" + R"(Version="1.1"/>)",
         "No se puede corregir tiene TFD pero diferente estructura "},
        // Either quote is XML; only the opening in double quotes is ever rewritten.
        {"single quotes, present", SingleQuoted(kOpening + "\n" + kAttribute + kUuid), ""},
        {"repairable, present in single quotes", kOpening + "\n" + SingleQuoted(kAttribute) + kUuid, ""},
        {"single quotes, missing", SingleQuoted(kOpening + "\n" + kUuid),
         "No se puede corregir tiene TFD pero diferente estructura "},
        {"single quotes, 1.0", SingleQuoted("<tfd:TimbreFiscalDigital" + tfdNs + "\n" + R"(Version="1.0"/>)"),
         "TFD No es Version 1.1 "},
        // Only the stamp's own tag holds its version.
        {"1.0 before a payroll 1.1", kStamp10 + "\n" + kPayroll11, "TFD No es Version 1.1 "},
        {"no version, a later 1.0", "<tfd:TimbreFiscalDigital" + tfdNs + R"( UUID="x"/>)" + "\n" +
                                        R"(<otro Version="1.0"/>)",
         "No se puede corregir tiene TFD pero diferente estructura "},
        {"a '>' in a value before 1.0", "<tfd:TimbreFiscalDigital" + tfdNs + R"( Leyenda="a > b")" + "\n" +
                                            R"(version="1.0"/>)",
         "TFD No es Version 1.1 "},
        {"a version in a value before 1.1", "<tfd:TimbreFiscalDigital" + tfdNs + R"( Leyenda='a Version="1.0"')" +
                                                "\n" + R"(Version="1.1"/>)",
         "No se puede corregir tiene TFD pero diferente estructura "},
        {"another location after a '>' in a value", kOpening + R"( Leyenda="a>b")" + "\n" + other + kUuid,
         "No se puede corregir tiene TFD pero diferente estructura "},
    };
    const std::u16string afn = C(u"f\\a.xml");
    const fs::path path = Host(afn);
    for (const Case& c : cases) {
        for (const char* lineBreak : {"\r\n", "\n", "\r"}) {
            std::string utf8 =
                "<?xml?>\n<cfdi:Comprobante Nombre=\"Pe\xC3\xB1" "a\">\n" + c.stamp + "\n</cfdi:Comprobante>";
            std::string::size_type at = 0;
            while ((at = utf8.find('\n', at)) != std::string::npos) {
                utf8.replace(at, 1, lineBreak);
                at += std::string_view(lineBreak).size();
            }
            const std::u16string text = platform::DecodeUtf8(utf8).value();
            for (platform::TextEncoding encoding : {platform::TextEncoding::kAnsi, platform::TextEncoding::kUtf8,
                                                    platform::TextEncoding::kUtf16Le,
                                                    platform::TextEncoding::kUtf16Be}) {
                const std::string before = platform::EncodeText(text, encoding);
                WriteFile(path, before);
                std::size_t linesBefore = log_.Lines().size();
                std::string where = std::string(c.name) + ", encoding " + std::to_string(static_cast<int>(encoding)) +
                                    ", break " + std::to_string(std::string_view(lineBreak).size());
                bool repair = c.line == "xsi:schemalocation Aplicado a ";
                EXPECT_EQ(correccion_.Correccion1803(afn), c.line.empty() || repair) << where;
                std::vector<std::string> lines = Lines();
                std::vector<std::string> added(lines.begin() + static_cast<long>(linesBefore), lines.end());
                std::vector<std::string> expected;
                if (!c.line.empty()) expected.push_back(c.line + Utf8(afn));
                EXPECT_EQ(added, expected) << where;
                std::string after = ReadFile(path);
                if (repair) {
                    platform::TextEncoding read;
                    std::u16string repaired = platform::DecodeText(after, read);
                    EXPECT_EQ(read, encoding) << where;
                    EXPECT_NE(repaired.find(app::Patrones1803().sBuscar + u" " + app::Patrones1803().sInsertar + u" "),
                              std::u16string::npos) << where;
                } else {
                    EXPECT_EQ(after, before) << where;
                }
            }
        }
    }
}

TEST_F(CorreccionTest, AFolderIsCountedAndSummed) {
    WriteFile(Host(C(u"f\\a.xml")), Invoice(kOpening + kUuid));
    WriteFile(Host(C(u"f\\b.xml")), Invoice(kOpening + " " + kAttribute + kUuid));
    WriteFile(Host(C(u"f\\c.xml")), Invoice("<otro/>"));
    WriteFile(Host(C(u"f\\d.txt")), Invoice(kOpening + kUuid));

    Corrige(C(u"f"));
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    std::sort(lines.begin(), lines.end() - 1);
    EXPECT_EQ(lines[0], "No tiene TFD " + Utf8(C(u"f\\c.xml")));
    EXPECT_EQ(lines[1], "xsi:schemalocation Aplicado a " + Utf8(C(u"f\\a.xml")));
    EXPECT_EQ(lines[2], "Se verificaron o corrigieron 2 de 3 archivos de la carpeta " + Utf8(C(u"f")));

    Corrige(C(u"no-existe"));
    EXPECT_EQ(Lines().back(), "Se verificaron o corrigieron 0 de 0 archivos de la carpeta " + Utf8(C(u"no-existe")));
}

TEST_F(CorreccionTest, AnErrorEndsTheBatchWithoutASummary) {
    const std::u16string afn = C(u"f\\a.xml");
    const fs::path path = Host(afn);
    struct Case {
        const char* name;
        std::string bytes;
        std::function<void()> arrange;
        std::string error;
        std::vector<std::string> lines;
    } cases[] = {
        {"read-only", Invoice(kOpening + kUuid),
         [&] { ASSERT_TRUE(SetDosAttributes(path, true, false, false)); },
         "Error ProcesaArchs: Cannot create file \"" + Utf8(afn) + "\". Access is denied", {}},
        {"invalid utf-8", "\xEF\xBB\xBF" + Invoice(kOpening + "\xC0\xAF" + kUuid), [] {},
         "Error ProcesaArchs: No mapping for the Unicode character exists in the target multi-byte code page", {}},
        {"written in 1979", Invoice(kOpening + kUuid), [&] { SetModified(path, Utc(1979, 12, 31, 12, 0, 0)); },
         "Error ProcesaArchs: Invalid argument to date encode", {}},
    };
    for (const Case& c : cases) {
        fs::remove(path);
        WriteFile(path, c.bytes);
        c.arrange();
        app::ActivityLog log;
        app::CorreccionTfd correccion(log);
        std::string error;
        try {
            app::Lote lote(log, false);
            app::CorrigeCarpeta(correccion, lote, C(u"f"));
        } catch (const platform::Error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << c.name;
        std::vector<std::string> lines;
        for (const std::u16string& line : log.Lines()) lines.push_back(platform::ToUtf8Lossy(line));
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(ReadFile(path), c.bytes) << c.name;
        SetDosAttributes(path, false, false, false);
    }
}

namespace {

// Each file of a folder in the order a batch meets them.
std::vector<std::u16string> Met(const std::u16string& folder) {
    std::vector<std::u16string> met;
    for (const platform::FolderEntry& entry : platform::FindFiles(folder + u"\\*.xml")) {
        met.push_back(folder + u"\\" + entry.name);
    }
    return met;
}

// An invoice that names itself, so that one given another's text shows.
std::string Own(const std::string& stamp, const std::u16string& path) {
    return Invoice(stamp) + "<!-- " + Utf8(path) + " -->\r\n";
}

}  // namespace

// Repairs are put in place a chunk at a time; every line still comes in the
// order the batch met its file, each repair's once the file holds it.
TEST_F(CorreccionTest, ABatchOfManyChunksLogsEveryLineInTheOrderItMetTheFiles) {
    const HostTime written = Utc(2018, 3, 5, 16, 15, 36);
    for (int i = 0; i < 300; ++i) {
        const std::u16string path = C(u"f\\n" + platform::DecimalText(i) + u".xml");
        WriteFile(Host(path), Own(i % 6 == 0 ? "<otro/>" : i % 6 == 1 ? kOpening + " " + kAttribute + kUuid
                                                                      : kOpening + kUuid,
                                  path));
        SetModified(Host(path), written);
    }
    std::vector<std::string> expected;
    std::vector<std::u16string> repaired;
    for (const std::u16string& path : Met(C(u"f"))) {
        const std::string text = ReadFile(Host(path));
        if (text.find("<otro/>") != std::string::npos) {
            expected.push_back("No tiene TFD " + Utf8(path));
        } else if (text.find(kAttribute) == std::string::npos) {
            expected.push_back("xsi:schemalocation Aplicado a " + Utf8(path));
            repaired.push_back(path);
        }
    }
    expected.push_back("Se verificaron o corrigieron 250 de 300 archivos de la carpeta " + Utf8(C(u"f")));

    Corrige(C(u"f"));
    EXPECT_EQ(Lines(), expected);
    for (const std::u16string& path : repaired) {
        EXPECT_EQ(ReadFile(Host(path)), Own(kOpening + " " + kAttribute + " " + kUuid, path)) << Utf8(path);
        EXPECT_EQ(WriteTimeOf(Host(path)), written) << Utf8(path);
    }
}

// An invoice refused in the middle of a chunk ends the batch as it would
// alone, but only once the repairs before it are in place and logged; the
// invoices after it stay as they were.
TEST_F(CorreccionTest, AnInvoiceRefusedInTheMiddleOfAChunkEndsTheBatchAfterTheRepairsBeforeIt) {
    for (int i = 0; i < 10; ++i) {
        const std::u16string path = C(u"f\\n" + platform::DecimalText(i) + u".xml");
        WriteFile(Host(path), Own(kOpening + kUuid, path));
    }
    const std::vector<std::u16string> met = Met(C(u"f"));
    ASSERT_TRUE(SetDosAttributes(Host(met[5]), true, false, false));
    app::Lote lote(log_, false);
    std::string error;
    try {
        app::CorrigeCarpeta(correccion_, lote, C(u"f"));
    } catch (const platform::Error& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "Error ProcesaArchs: Cannot create file \"" + Utf8(met[5]) + "\". Access is denied");
    EXPECT_EQ(lote.Factura(), met[5]);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < met.size(); ++i) {
        const bool before = i < 5;
        if (before) expected.push_back("xsi:schemalocation Aplicado a " + Utf8(met[i]));
        EXPECT_EQ(ReadFile(Host(met[i])), Own(before ? kOpening + " " + kAttribute + " " + kUuid : kOpening + kUuid,
                                                 met[i]))
            << i;
    }
    EXPECT_EQ(Lines(), expected);
    ASSERT_TRUE(SetDosAttributes(Host(met[5]), false, false, false));
    for (const auto& entry : fs::directory_iterator(Host(C(u"f")))) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".dz-")) << entry.path();
    }
}

// A repair is logged only once the file holds it, with its time back.
TEST_F(CorreccionTest, ARefusedSaveClaimsNoRepair) {
    const std::u16string afn = C(u"f\\a.xml");
    const fs::path path = Host(afn);
    const std::string inUse = "The process cannot access the file because it is being used by another process";
    struct Case {
        const char* name;
        bool readOnly, hidden, system, held;
        std::string error;
    } cases[] = {
        {"read-only", true, false, false, false, "Cannot create file \"" + Utf8(afn) + "\". Access is denied"},
        {"hidden", false, true, false, false, "Cannot create file \"" + Utf8(afn) + "\". Access is denied"},
        {"system", false, false, true, false, "Cannot create file \"" + Utf8(afn) + "\". Access is denied"},
        {"held by another writer", false, false, false, true, "Cannot open file \"" + Utf8(afn) + "\". " + inUse},
    };
    const std::string bytes = Invoice(kOpening + kUuid);
    const HostTime written = Utc(2018, 3, 5, 16, 15, 37, 2500000);
    for (const Case& c : cases) {
        WriteFile(path, bytes);
        SetModified(path, written);
        ASSERT_TRUE(SetDosAttributes(path, c.readOnly, c.hidden, c.system)) << c.name;
        std::shared_ptr<void> holder = c.held ? HoldForWriting(path) : nullptr;
        ASSERT_EQ(holder != nullptr, c.held) << c.name;
        std::string error;
        try {
            correccion_.Correccion1803(afn);
        } catch (const platform::Error& e) {
            error = e.what();
        }
        holder.reset();
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(Lines(), std::vector<std::string>{}) << c.name;
        ASSERT_TRUE(SetDosAttributes(path, false, false, false)) << c.name;
        EXPECT_EQ(ReadFile(path), bytes) << c.name;
        EXPECT_EQ(WriteTimeOf(path), written) << c.name;
    }
}

TEST_F(CorreccionTest, ASimulationReportsWhatWouldBeRepairedAndWritesNothing) {
    const HostTime written = Utc(2018, 3, 5, 16, 15, 37, 2500000);
    const std::string repairable = Invoice(kOpening + kUuid);
    WriteFile(Host(C(u"f\\a.xml")), repairable);
    SetModified(Host(C(u"f\\a.xml")), written);
    WriteFile(Host(C(u"f\\b.xml")), Invoice(kOpening + " " + kAttribute + kUuid));
    WriteFile(Host(C(u"f\\c.xml")), Invoice("<otro/>"));

    Corrige(C(u"f"), false, true);
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    std::sort(lines.begin(), lines.end() - 1);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "No tiene TFD " + Utf8(C(u"f\\c.xml")),
                         "xsi:schemalocation Se aplicaria a " + Utf8(C(u"f\\a.xml")),
                         "Se verificarian o corregirian 2 de 3 archivos de la carpeta " + Utf8(C(u"f")),
                     }));
    EXPECT_EQ(ReadFile(Host(C(u"f\\a.xml"))), repairable);
    EXPECT_EQ(WriteTimeOf(Host(C(u"f\\a.xml"))), written);

    EXPECT_TRUE(correccion_.Correccion1803(C(u"f\\a.xml")));
    EXPECT_EQ(Lines().back(), "xsi:schemalocation Aplicado a " + Utf8(C(u"f\\a.xml")));
    EXPECT_EQ(ReadFile(Host(C(u"f\\a.xml"))), Invoice(kOpening + " " + kAttribute + " " + kUuid));
}

// What killed rewrites left goes with the next batch over its folder, without
// a line; a temporary a living writer holds, every name that only looks like
// one, and a folder the batch does not walk keep theirs.
TEST_F(CorreccionTest, ABatchRemovesTheTemporariesKilledRewritesLeft) {
    const fs::path folder = DriveC() / "f";
    WriteFile(folder / "a.xml", Invoice(kOpening + kUuid));
    WriteFile(folder / "b.xml", Invoice("<otro/>"));
    const std::vector<std::string> lookAlikes = {".dz-abc", ".dz-abcdefg", "x.dz-abcdef", ".dz-abc-ef", ".dz-abc.ef"};
    for (const std::string& name : lookAlikes) WriteFile(folder / name, "resto");
    fs::create_directories(folder / ".dz-carpet");
    WriteFile(folder / ".dz-k1ll3d", "resto");
    WriteFile(folder / "sub" / ".dz-0tr0s1", "resto");
    WriteFile(folder / ".dz-v1v0a1", "resto");
    std::shared_ptr<void> writer = HoldForWriting(folder / ".dz-v1v0a1");
    ASSERT_TRUE(writer);

    app::ActivityLog simulationLog;
    app::CorreccionTfd simulation(simulationLog);
    app::Lote simulated(simulationLog, true);
    app::CorrigeCarpeta(simulation, simulated, C(u"f"), true);
    EXPECT_TRUE(Exists(folder / ".dz-k1ll3d"));
    EXPECT_TRUE(Exists(folder / "sub" / ".dz-0tr0s1"));

    Corrige(C(u"f"));
    EXPECT_FALSE(Exists(folder / ".dz-k1ll3d"));
    EXPECT_TRUE(Exists(folder / "sub" / ".dz-0tr0s1"));
    EXPECT_TRUE(Exists(folder / ".dz-v1v0a1"));
    for (const std::string& name : lookAlikes) EXPECT_EQ(ReadFile(folder / name), "resto") << name;
    EXPECT_TRUE(fs::is_directory(folder / ".dz-carpet"));
    EXPECT_EQ(ReadFile(folder / "a.xml"), Invoice(kOpening + " " + kAttribute + " " + kUuid));
    EXPECT_EQ(ReadFile(folder / "b.xml"), Invoice("<otro/>"));
    std::vector<std::string> lines = Lines();
    std::sort(lines.begin(), lines.end() - 1);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "No tiene TFD " + Utf8(C(u"f\\b.xml")),
                         "xsi:schemalocation Aplicado a " + Utf8(C(u"f\\a.xml")),
                         "Se verificaron o corrigieron 1 de 2 archivos de la carpeta " + Utf8(C(u"f")),
                     }));

    writer.reset();
    Corrige(C(u"f"), true);
    EXPECT_FALSE(Exists(folder / "sub" / ".dz-0tr0s1"));
    EXPECT_FALSE(Exists(folder / ".dz-v1v0a1"));
    EXPECT_EQ(ReadFile(folder / ".dz-abc"), "resto");
}
