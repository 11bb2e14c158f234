#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/atomic_file-win32.h"
#include "platform/text_list.h"
#include "platform/whole_file.h"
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

// A writer holds its temporary open from its making until it takes the
// file's place, by a move or by a replace: a cleaner leaves it alone
// meanwhile.
TEST_F(TextListTest, ALivingWritersTemporaryStaysUntilItIsInPlace) {
    const fs::path target = DriveC() / "f.xml";
    const std::wstring folder = DriveC().wstring() + L"\\";
    for (bool replace : {false, true}) {
        if (replace) WriteFile(target, "viejo");
        {
            platform::AtomicFile temp(folder, platform::kTemporaryStem);
            ASSERT_TRUE(temp.Made());
            ASSERT_TRUE(temp.Write("nuevo"));
            platform::RemoveStaleTemporaries(C());
            EXPECT_EQ(Leftovers(DriveC()).size(), 1u) << replace;
            ASSERT_TRUE(temp.Flush());
            platform::RemoveStaleTemporaries(C());
            EXPECT_EQ(Leftovers(DriveC()).size(), 1u) << replace;
            EXPECT_TRUE(temp.Commit(target.wstring(), replace, FILE_ATTRIBUTE_ARCHIVE)) << replace;
        }
        EXPECT_EQ(ReadFile(target), "nuevo") << replace;
        EXPECT_TRUE(Leftovers(DriveC()).empty()) << replace;
        fs::remove(target);
    }
}
