#include <gtest/gtest.h>

#include "platform/unicode.h"
#include "support/path_text.h"

TEST(FolderOfPath, CutsAtTheLastBackslashOrColon) {
    struct Case {
        std::u16string path, folder;
    } cases[] = {
        {u"C:\\x\\a.xml", u"C:\\x"},
        {u"C:\\a.xml", u"C:\\"},
        {u"C:a.xml", u"C:"},
        {u"\\a.xml", u"\\"},
        {u"C:\\x\\\\a.xml", u"C:\\x\\\\"},
        {u"C:\\x\\", u"C:\\x"},
        {u"c:\\fatalerr.txt", u"c:\\"},
        {u"a.xml", u""},
        {u"", u""},
        {u"x/y/a.xml", u""},  // "/" is not ours to split at
    };
    for (const Case& c : cases) {
        EXPECT_EQ(support::FolderOfPath(c.path), c.folder) << platform::ToUtf8Lossy(c.path);
    }
}

TEST(WithoutLastSeparator, TakesTheShellsSeparatorOffAFolderThatMeansTheSameWithout) {
    struct Case {
        std::u16string typed, walked;
    } cases[] = {
        {u"C:\\f\\", u"C:\\f"},
        {u"C:\\f/", u"C:\\f"},
        {u"/home/ana/facturas/", u"/home/ana/facturas"},
        {u"\\\\servidor\\facturas\\", u"\\\\servidor\\facturas"},
        {u"C:\\f", u"C:\\f"},
        // Without it these would be other folders, or none.
        {u"C:\\", u"C:\\"},
        {u"C:/", u"C:/"},
        {u"\\", u"\\"},
        {u"/", u"/"},
        {u"C:\\f\\\\", u"C:\\f\\\\"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(support::WithoutLastSeparator(c.typed), c.walked) << platform::ToUtf8Lossy(c.typed);
    }
}

TEST(FileNameOfPath, TakesTheTextAfterTheLastBackslashOrColon) {
    struct Case {
        std::u16string path, name;
    } cases[] = {
        {u"C:\\x\\a.pdf", u"a.pdf"},
        {u"C:a.pdf", u"a.pdf"},
        {u"C:\\x\\", u""},
        {u"a.pdf", u"a.pdf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(support::FileNameOfPath(c.path), c.name) << platform::ToUtf8Lossy(c.path);
    }
}
