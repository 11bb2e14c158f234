#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/error.h"
#include "platform/text_list.h"
#include "platform/unicode.h"
#include "tests/temp_prefix.h"

namespace fs = std::filesystem;
using platform::TextEncoding;
using platform::TextList;

namespace {

std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const platform::Error& error) {
        return error.what();
    }
    return "";
}

std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(".dz-")) names.push_back(name);
    }
    return names;
}

std::string AllAnsiBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n') bytes.push_back(static_cast<char>(b));
    }
    return bytes + "\r\n";
}

}  // namespace

class TextListTest : public PrefixTest {};

TEST_F(TextListTest, EachEncodingComesBackByteForByte) {
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
        std::u16string text;
    } cases[] = {
        {"utf-8 mark", "\xEF\xBB\xBF" "a\xC3\xB1" "\xF0\x9F\x98\x80\r\n", TextEncoding::kUtf8,
         u"a\u00F1\U0001F600\r\n"},
        {"utf-16le", std::string("\xFF\xFE" "a\0\xF1\0\x00\xD8\r\0\n\0", 12), TextEncoding::kUtf16Le,
         std::u16string(u"a\u00F1") + char16_t(0xD800) + u"\r\n"},
        {"utf-16be", std::string("\xFE\xFF\0a\0\xF1\r\x20\0\r\0\n", 12), TextEncoding::kUtf16Be, u"a\u00F1\u0D20\r\n"},
        {"ansi", AllAnsiBytes(), TextEncoding::kAnsi, u""},
        {"utf-8 without mark read as ansi", "\xC3\xB1\r\n", TextEncoding::kAnsi, u"\u00C3\u00B1\r\n"},
        {"mark only", "\xEF\xBB\xBF", TextEncoding::kUtf8, u""},
        {"empty", "", TextEncoding::kAnsi, u""},
        {"a nul inside", std::string("a\0b\r\nc\r\n", 8), TextEncoding::kAnsi, std::u16string(u"a\0b\r\nc\r\n", 8)},
    };
    for (const Case& c : cases) {
        WriteFile(DriveC() + "/in.xml", c.bytes);
        TextList list;
        list.LoadFromFile(u"C:\\in.xml");
        EXPECT_EQ(list.Encoding(), c.encoding) << c.name;
        if (!c.text.empty()) {
            EXPECT_EQ(list.Text(), c.text) << c.name;
        }
        list.SaveToFile(u"C:\\in.xml");
        EXPECT_EQ(ReadFile(DriveC() + "/in.xml"), c.bytes) << c.name;
    }
    // Windows-1252: 0x80 is the euro sign, 0x81 has no character and stays a C1 control.
    WriteFile(DriveC() + "/in.xml", "\x80\x81\x9F\r\n");
    TextList list;
    list.LoadFromFile(u"C:\\in.xml");
    EXPECT_EQ(list.Text(), u"\u20AC\u0081\u0178\r\n");
}

TEST_F(TextListTest, EveryLineEndsInCrLf) {
    struct Case {
        std::string bytes, saved;
    } cases[] = {
        {"a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
        {"a\r\r\n\n", "a\r\n\r\n\r\n"},
        {"\xEF\xBB\xBF" "x\ny", "\xEF\xBB\xBF" "x\r\ny\r\n"},
        {std::string("\xFF\xFE" "x\0\n\0", 6), std::string("\xFF\xFE" "x\0\r\0\n\0", 8)},
    };
    for (const Case& c : cases) {
        WriteFile(DriveC() + "/in.xml", c.bytes);
        TextList list;
        list.LoadFromFile(u"C:\\in.xml");
        list.SaveToFile(u"C:\\in.xml");
        EXPECT_EQ(ReadFile(DriveC() + "/in.xml"), c.saved);
    }
    TextList list;
    list.SetText(u"uno\ndos");
    EXPECT_EQ(list.Text(), u"uno\r\ndos\r\n");
}

TEST_F(TextListTest, BytesThatDoNotDecodeWholeAreRefused) {
    const std::string noMapping = "No mapping for the Unicode character exists in the target multi-byte code page";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"overlong", "\xEF\xBB\xBF" "a\xC0\x80"},
        {"surrogate", "\xEF\xBB\xBF" "\xED\xA0\x80"},
        {"past U+10FFFF", "\xEF\xBB\xBF" "\xF4\x90\x80\x80"},
        {"cut off", "\xEF\xBB\xBF" "ab\xE2\x82"},
        {"odd utf-16le", std::string("\xFF\xFE" "a\0b", 5)},
        {"odd utf-16be", std::string("\xFE\xFF" "\0a\0", 5)},
    };
    WriteFile(DriveC() + "/good.xml", "bueno\r\n");
    for (const Case& c : cases) {
        WriteFile(DriveC() + "/bad.xml", c.bytes);
        TextList list;
        list.LoadFromFile(u"C:\\good.xml");
        EXPECT_EQ(ErrorOf([&] { list.LoadFromFile(u"C:\\bad.xml"); }), noMapping) << c.name;
        EXPECT_EQ(list.Text(), u"bueno\r\n") << c.name;
        EXPECT_EQ(ReadFile(DriveC() + "/bad.xml"), c.bytes) << c.name;
    }
    EXPECT_EQ(ErrorOf([] { TextList().LoadFromFile(u"C:\\missing.xml"); }),
              "Cannot open file \"C:\\missing.xml\". The system cannot find the file specified");
    // A pipe under a file's name is no file, and must not hang the reader.
    ASSERT_EQ(::mkfifo((DriveC() + "/pipe.xml").c_str(), 0644), 0);
    EXPECT_EQ(ErrorOf([] { TextList().LoadFromFile(u"C:\\pipe.xml"); }),
              "Cannot open file \"C:\\pipe.xml\". Access is denied");
}

TEST_F(TextListTest, SavingIsRefusedBeforeAnythingIsWritten) {
    const std::string path = DriveC() + "/f.xml";
    const std::string denied = "Cannot create file \"C:\\f.xml\". Access is denied";
    const std::string inUse =
        "Cannot create file \"C:\\f.xml\". The process cannot access the file because it is being used by another "
        "process";
    struct Case {
        const char* name;
        std::function<bool()> arrange;  // false where the file system cannot do it
        std::string error;
    } cases[] = {
        {"no write bit", [&] { fs::permissions(path, fs::perms::owner_read | fs::perms::group_read); return true; },
         denied},
        {"dos read-only", [&] { return ::setxattr(path.c_str(), "user.DOSATTRIB", "0x1", 3, 0) == 0; }, denied},
        {"dos hidden", [&] { return ::setxattr(path.c_str(), "user.DOSATTRIB", "0x2", 3, 0) == 0; }, denied},
        {"dos system", [&] { return ::setxattr(path.c_str(), "user.DOSATTRIB", "0x4", 3, 0) == 0; }, denied},
    };
    for (const Case& c : cases) {
        fs::remove(path);
        WriteFile(path, "viejo\r\n");
        if (!c.arrange()) continue;
        TextList list;
        list.SetText(u"nuevo");
        EXPECT_EQ(ErrorOf([&] { list.SaveToFile(u"C:\\f.xml"); }), c.error) << c.name;
        EXPECT_EQ(ReadFile(path), "viejo\r\n") << c.name;
        EXPECT_TRUE(Leftovers(DriveC()).empty()) << c.name;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
    }

    // Another writer holds the file: neither reading nor writing goes through.
    fs::remove(path);
    WriteFile(path, "viejo\r\n");
    int other = ::open(path.c_str(), O_WRONLY);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    TextList list;
    list.SetText(u"nuevo");
    EXPECT_EQ(ErrorOf([&] { list.SaveToFile(u"C:\\f.xml"); }), inUse);
    EXPECT_NE(ErrorOf([&] { list.LoadFromFile(u"C:\\f.xml"); }).find("being used by another process"),
              std::string::npos);
    ::close(other);
    EXPECT_EQ(ReadFile(path), "viejo\r\n");
    list.SaveToFile(u"C:\\f.xml");
    EXPECT_EQ(ReadFile(path), "nuevo\r\n");
}

TEST_F(TextListTest, WhatTheRenameWouldLoseIsKept) {
    const std::string path = DriveC() + "/f.xml";
    WriteFile(path, "viejo\r\n");
    // Where the process may not give files away, only the rest is checked.
    const bool owned = ::chown(path.c_str(), 1234, 5678) == 0;
    // Set-user-id too, which a change of owner would clear.
    fs::permissions(path, static_cast<fs::perms>(04750));
    bool xattrs = ::setxattr(path.c_str(), "user.DOSATTRIB", "0x20", 4, 0) == 0;

    TextList list;
    list.LoadFromFile(u"C:\\f.xml");
    list.SetText(u"nuevo");
    list.SaveToFile(u"C:\\f.xml");

    EXPECT_EQ(ReadFile(path), "nuevo\r\n");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 04750u);
    if (owned) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
    if (xattrs) {
        char value[16] = {};
        EXPECT_EQ(::getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value), 4);
        EXPECT_STREQ(value, "0x20");
    }
    EXPECT_TRUE(Leftovers(DriveC()).empty());
}

TEST_F(TextListTest, ALinkStaysALinkAndItsTargetIsRewritten) {
    const std::string target = Root() + "/elsewhere/real.xml";
    WriteFile(target, "viejo\n");
    fs::create_symlink(target, DriveC() + "/link.xml");

    TextList list;
    list.LoadFromFile(u"C:\\link.xml");
    list.SaveToFile(u"C:\\link.xml");

    EXPECT_TRUE(fs::is_symlink(DriveC() + "/link.xml"));
    EXPECT_EQ(ReadFile(target), "viejo\r\n");
    EXPECT_TRUE(Leftovers(DriveC()).empty());
    EXPECT_TRUE(Leftovers(Root() + "/elsewhere").empty());
}

TEST_F(TextListTest, AFullDiskLeavesTheFileWholeAndNoTemporaryFile) {
    ScopedTmpfs disk(Root() + "/small", 64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    MapDrive('e', Root() + "/small");
    const std::string old = std::string(20000, 'v') + "\r\n";
    WriteFile(Root() + "/small/f.xml", old);
    WriteFile(Root() + "/small/filler", std::string(30000, 'x'));

    TextList list;
    list.SetText(std::u16string(30000, u'n'));
    EXPECT_EQ(ErrorOf([&] { list.SaveToFile(u"E:\\f.xml"); }), "Stream write error");
    EXPECT_EQ(ReadFile(Root() + "/small/f.xml"), old);
    EXPECT_TRUE(Leftovers(Root() + "/small").empty());
}

TEST_F(TextListTest, AFileSizeLimitLeavesTheFileWhole) {
    const std::string old = "viejo\r\n";
    WriteFile(DriveC() + "/f.xml", old);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        TextList list;
        list.SetText(std::u16string(10000, u'n'));
        _exit(ErrorOf([&] { list.SaveToFile(u"C:\\f.xml"); }) == "Stream write error" ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile(DriveC() + "/f.xml"), old);
    EXPECT_TRUE(Leftovers(DriveC()).empty());
}

TEST_F(TextListTest, AKilledWriterLeavesTheOldTextOrTheNew) {
    const std::string a = std::string(1 << 20, 'a') + "\r\n";
    const std::string b = std::string(1 << 20, 'b') + "\r\n";
    WriteFile(DriveC() + "/f.xml", a);
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TextList list;
            for (int i = 0;; ++i) {
                list.SetText(std::u16string(1 << 20, i % 2 ? u'a' : u'b'));
                list.SaveToFile(u"C:\\f.xml");
            }
        }
        ::usleep(std::uniform_int_distribution<int>(1000, 40000)(random));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        std::string now = ReadFile(DriveC() + "/f.xml");
        EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    }
}
