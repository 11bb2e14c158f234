#include "tests/corrige_cfdi_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/windows1252.h"
#include "tests/stamp_texts.h"

namespace fs = std::filesystem;

TEST_F(CorrigeCfdiTest, AMixedFolderItsLinesAndItsLogFile) {
    WriteFile(Host(C(u"f\\a.xml")), ShortInvoice(kOpening));
    WriteFile(Host(C(u"f\\b.XML")), ShortInvoice(kOpening + " " + kAttribute));
    WriteFile(Host(C(u"f\\\u65E5.xml")), ShortInvoice("<otro"));  // outside the ANSI code page
    WriteFile(Host(C(u"f\\oculta.xml")), ShortInvoice(kOpening));
    ASSERT_TRUE(SetDosAttributes(Host(C(u"f\\oculta.xml")), false, true, false));
    WriteFile(Host(C(u"f\\sub\\e.xml")), ShortInvoice(kOpening));

    Outcome run = Start({C(u"f")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::vector<std::string> lines = SplitLines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    std::sort(lines.begin(), lines.end() - 1);  // the walker's order is the folder's
    EXPECT_EQ(lines, (std::vector<std::string>{
                         Utf8(u"No tiene TFD " + C(u"f\\\u65E5.xml")),
                         Utf8(u"xsi:schemalocation Aplicado a " + C(u"f\\a.xml")),
                         Utf8(u"Se verificaron o corrigieron 2 de 3 archivos de la carpeta " + C(u"f")),
                     }));
    EXPECT_EQ(ReadFile(Host(C(u"f\\a.xml"))), ShortInvoice(kOpening + " " + kAttribute + " "));
    EXPECT_EQ(ReadFile(Host(C(u"f\\sub\\e.xml"))), ShortInvoice(kOpening));
    EXPECT_EQ(ReadFile(Host(C(u"f\\oculta.xml"))), ShortInvoice(kOpening));

    // The log file has the same lines in the ANSI code page.
    std::string log = LogFile();
    EXPECT_NE(log.find(platform::Encode1252(u"No tiene TFD " + C(u"f\\?.xml")) + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(platform::Encode1252(u"Se verificaron o corrigieron 2 de 3 archivos de la carpeta " + C(u"f")) +
                       "\r\n"),
              std::string::npos)
        << log;

    run = Start({u"--recursivo", C(u"f")});
    EXPECT_EQ(run.status, 0);
    lines = SplitLines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), Utf8(u"xsi:schemalocation Aplicado a " + C(u"f\\sub\\e.xml")));
    EXPECT_EQ(lines.back(), Utf8(u"Se verificaron o corrigieron 3 de 4 archivos de la carpeta " + C(u"f")));
}

TEST_F(CorrigeCfdiTest, ADiskThatFillsEndsTheBatchAndLeavesTheInvoiceWhole) {
    std::optional<std::u16string> disk = SmallDisk();
    if (!disk) GTEST_SKIP() << "no small disk here";
    const std::string invoice = ShortInvoice(kOpening + std::string(30000, ' '));
    WriteFile(Host(*disk + u"\\mes\\a.xml"), invoice);
    // Less room left than the repaired invoice takes.
    const std::uintmax_t room = fs::space(Host(*disk)).available;
    ASSERT_GT(room, 16384u);
    WriteFile(Host(*disk + u"\\relleno"), std::string(room - 16384, 'x'));
    ASSERT_LT(fs::space(Host(*disk)).available, invoice.size());

    Outcome run = Start({*disk + u"\\mes"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(SplitLines(run.out),
              std::vector<std::string>{Utf8(u"xsi:schemalocation Aplicado a " + *disk + u"\\mes\\a.xml")});
    EXPECT_EQ(SplitLines(run.err), std::vector<std::string>{"Error ProcesaArchs: Stream write error"});
    EXPECT_EQ(ReadFile(Host(*disk + u"\\mes\\a.xml")), invoice);
    EXPECT_EQ(std::distance(fs::directory_iterator(Host(*disk + u"\\mes")), fs::directory_iterator()), 1);
}

TEST_F(CorrigeCfdiTest, ExitStatus) {
    WriteFile(Host(C(u"mal\\a.xml")), "\xEF\xBB\xBF" + ShortInvoice(kOpening + "\xFF"));
    Outcome run = Start({C(u"mal")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(SplitLines(run.err), std::vector<std::string>{"Error ProcesaArchs: No mapping for the Unicode character "
                                                            "exists in the target multi-byte code page"});

    fs::create_directories(DriveC() / "f");
    for (const std::vector<std::u16string>& args :
         std::vector<std::vector<std::u16string>>{{}, {u"--otra", C(u"f")}, {C(u"f"), C(u"g")}}) {
        run = Start(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        std::vector<std::string> lines = SplitLines(run.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), kUsageLine);
    }
}
