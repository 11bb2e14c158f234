#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/activity_log.h"
#include "app/organizador_pdf.h"
#include "tests/scratch.h"

namespace fs = std::filesystem;

namespace {

TEST(NumAncho, PadsCutsOrLeavesTheDecimalText) {
    struct Case {
        long long n;
        int width;
        std::u16string text;
    } cases[] = {
        {3, 2, u"03"},   {2018, 4, u"2018"}, {12, 2, u"12"},   {20185, 4, u"2018"},
        {7, 0, u"7"},    {123, -1, u"123"},  {0, 3, u"000"},   {-5, 4, u"00-5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::NumAncho(c.n, c.width), c.text) << c.n << " " << c.width;
    }
}

class OrganizerTest : public ScratchTest {
protected:
    // A file last written at noon UTC on the 15th: that month in every time zone.
    void WritePdf(const std::u16string& path, int year, int month) {
        const fs::path host = Host(path);
        WriteFile(host, "%PDF " + Utf8(path));
        const HostTime noon = Utc(year, month, 15, 12, 0, 0);
        ASSERT_TRUE(SetTimes(host, noon, noon)) << host;
    }

    app::ActivityLog log_;
};

TEST_F(OrganizerTest, MovesEveryVisibleFileIntoItsMonthsFolderOnce) {
    WritePdf(C(u"pdf\\a.pdf"), 2018, 3);
    WritePdf(C(u"pdf\\b.pdf"), 2018, 3);
    WritePdf(C(u"pdf\\c.pdf"), 2017, 12);
    WritePdf(C(u"pdf\\oculto.pdf"), 2018, 3);
    ASSERT_TRUE(SetDosAttributes(Host(C(u"pdf\\oculto.pdf")), false, true, false));
    WriteFile(Host(C(u"pdf\\201803\\b.pdf")), "ya estaba");

    app::OrganizaCarpeta(log_, C(u"pdf"));
    EXPECT_EQ(Utf8(log_.Lines().back()), "Se organizaron  2 de 3 archivos");
    EXPECT_EQ(ReadFile(Host(C(u"pdf\\201803\\a.pdf"))), "%PDF " + Utf8(C(u"pdf\\a.pdf")));
    EXPECT_EQ(ReadFile(Host(C(u"pdf\\201712\\c.pdf"))), "%PDF " + Utf8(C(u"pdf\\c.pdf")));
    EXPECT_FALSE(Exists(Host(C(u"pdf\\a.pdf"))));
    // Never replaced: b.pdf stays beside the one already there.
    EXPECT_EQ(ReadFile(Host(C(u"pdf\\201803\\b.pdf"))), "ya estaba");
    EXPECT_TRUE(Exists(Host(C(u"pdf\\b.pdf"))));
    EXPECT_TRUE(Exists(Host(C(u"pdf\\oculto.pdf"))));

    // The month folders are not entered.
    app::OrganizaCarpeta(log_, C(u"pdf"));
    EXPECT_EQ(Utf8(log_.Lines().back()), "Se organizaron  0 de 1 archivos");
    EXPECT_FALSE(Exists(Host(C(u"pdf\\201803\\201803"))));
}

TEST_F(OrganizerTest, AFolderEndingInABackslashMovesOnlyIntoMonthFoldersThatExist) {
    WritePdf(C(u"pdf\\a.pdf"), 2018, 3);
    WritePdf(C(u"pdf\\d.pdf"), 2018, 4);
    fs::create_directories(Host(C(u"pdf\\201803")));
    app::OrganizaCarpeta(log_, C(u"pdf\\"));
    EXPECT_EQ(Utf8(log_.Lines().back()), "Se organizaron  1 de 2 archivos");
    EXPECT_TRUE(Exists(Host(C(u"pdf\\201803\\a.pdf"))));
    EXPECT_TRUE(Exists(Host(C(u"pdf\\d.pdf"))));
    EXPECT_FALSE(Exists(Host(C(u"pdf\\201804"))));
}

}  // namespace
