#include <gtest/gtest.h>

#include <string>

#include "platform/file_mask.h"
#include "platform/unicode.h"

TEST(FileMaskTest, MatchesTheWayAFolderListingDoes) {
    struct Case {
        const char16_t* mask;
        const char16_t* name;
        bool expected;
    } cases[] = {
        {u"*.xml", u"a.xml", true},
        {u"*.xml", u"b.XML", true},
        {u"*.XML", u"b.xml", true},
        {u"*.xml", u"c.txt", false},
        {u"*.xml", u"a.xml.hecho", false},
        {u"*.xml", u".xml", true},  // a star takes no characters too
        {u"*.xml", u"xml", false},
        {u"*.*", u"a.b", true},
        {u"*.*", u"sin_punto", true},
        {u"*.*", u".oculto", true},
        {u"*", u"cualquiera.txt", true},
        {u"a.*", u"a", true},
        {u"a.*", u"a.txt", true},
        {u"a.*", u"ab", false},
        {u"a.*", u"b.txt", false},
        {u"?.xml", u"a.xml", true},
        {u"?.xml", u"ab.xml", false},
        {u"?.xml", u".xml", false},  // a question mark takes exactly one
        {u"a?c", u"abc", true},
        {u"a*b*c", u"axxbyyc", true},
        {u"a*b*c", u"axxbyy", false},
        {u"*ab", u"aab", true},  // the star has to give back what it took
        {u"f*.xml", u"F1.Xml", true},
        {u"\u00e1*.xml", u"\u00c1rbol.xml", true},  // Latin-1 letters fold too
        {u"a.xml", u"a.xml", true},
        {u"a.xml", u"a.xm", false},
        {u"", u"a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::MatchesMask(c.name, c.mask), c.expected)
            << platform::ToUtf8Lossy(c.mask) << " / " << platform::ToUtf8Lossy(c.name);
    }
}

TEST(FileMaskTest, ManyStarsAgainstALongNameEndQuickly) {
    // Trying every split would take longer than the test run lasts.
    const std::u16string name(5000, u'a');
    std::u16string mask;
    for (int i = 0; i < 200; ++i) mask += u"*a";
    EXPECT_TRUE(platform::MatchesMask(name, mask));
    EXPECT_FALSE(platform::MatchesMask(name, mask + u"b"));
}
