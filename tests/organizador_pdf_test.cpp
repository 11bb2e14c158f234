#include <gtest/gtest.h>

#include "app/organizador_pdf.h"
#include "platform/unicode.h"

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
