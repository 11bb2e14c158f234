#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/text_list.h"
#include "tests/text_list_test.h"

namespace fs = std::filesystem;
using platform::TextList;

// The new content takes the place of the old, but the file keeps what
// Explorer shows of it, and gets nothing of the temporary file's.
TEST_F(TextListTest, ARewriteKeepsTheRealAttributes) {
    const std::u16string path = C(u"f.xml");
    const fs::path host = Host(path);
    WriteFile(host, "viejo\r\n");
    ASSERT_TRUE(::SetFileAttributesW(host.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
    // As far as the file system keeps them: Wine drops not-content-indexed.
    const DWORD kept = ::GetFileAttributesW(host.c_str());
    ASSERT_TRUE(kept & FILE_ATTRIBUTE_ARCHIVE);

    TextList list;
    list.LoadFromFile(path);
    list.SetText(u"nuevo");
    list.SaveToFile(path);

    EXPECT_EQ(ReadFile(host), "nuevo\r\n");
    EXPECT_EQ(::GetFileAttributesW(host.c_str()), kept);
    EXPECT_TRUE(Leftovers(DriveC()).empty());
}

TEST_F(TextListTest, AFileAnotherWriterHoldsIsNeitherLoadedNorRewritten) {
    const std::u16string path = C(u"f.xml");
    const fs::path host = Host(path);
    WriteFile(host, "viejo\r\n");
    const std::string inUse = "\". The process cannot access the file because it is being used by another process";

    HANDLE other = ::CreateFileW(host.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    TextList list;
    list.SetText(u"nuevo");
    EXPECT_EQ(ErrorOf([&] { list.LoadFromFile(path); }), "Cannot open file \"" + Utf8(path) + inUse);
    EXPECT_EQ(list.Text(), u"nuevo\r\n");
    EXPECT_EQ(ErrorOf([&] { list.SaveToFile(path); }), "Cannot create file \"" + Utf8(path) + inUse);
    ::CloseHandle(other);
    EXPECT_EQ(ReadFile(host), "viejo\r\n");
    EXPECT_TRUE(Leftovers(DriveC()).empty());

    list.SaveToFile(path);
    EXPECT_EQ(ReadFile(host), "nuevo\r\n");
}
