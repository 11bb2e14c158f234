#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/append_file.h"
#include "platform/file_ops.h"
#include "platform/filesystem.h"
#include "tests/scratch.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

const HostTime kJune2018 = sys_days{2018y / 6 / 15} + 16h + 15min + 37s + 250ms;
const HostTime kMarch2018 = sys_days{2018y / 3 / 5} + 15h + 34min + 56s + HostTime::duration(9876543);

// Enough to take more than one read to copy.
std::string BigContent() {
    std::string content;
    for (int i = 0; content.size() < 200000; ++i) content += std::to_string(i) + ",";
    return content;
}

}  // namespace

class FileOpsTest : public ScratchTest {};

TEST_F(FileOpsTest, LastWriteTimeIsWhatTheFileSystemKeeps) {
    const fs::path file = DriveC() / "a.xml";
    WriteFile(file, "x");
    ASSERT_TRUE(SetTimes(file, kMarch2018, kJune2018));
    EXPECT_EQ(platform::LastWriteTime(C(u"a.xml")), kJune2018);

    fs::create_directory(DriveC() / "sub");
    for (const std::u16string& path : {C(u"sub"), C(u"missing.xml"), std::u16string(u"\\\\server\\share\\a.xml"),
                                       std::u16string(u"Q:\\a.xml")}) {
        EXPECT_FALSE(platform::LastWriteTime(path)) << Utf8(path);
    }
    // The year 2400: beyond what a FileTime can count in nanoseconds.
    const HostTime year2400 = sys_days{2400y / 1 / 1};
    if (SetTimes(file, kMarch2018, year2400) && WriteTimeOf(file) == year2400) {
        EXPECT_FALSE(platform::LastWriteTime(C(u"a.xml")));
    }
}

TEST_F(FileOpsTest, SetLastWriteTimeChangesOnlyTheWriteTime) {
    const fs::path file = DriveC() / "a.xml";
    WriteFile(file, "contenido");
    ASSERT_TRUE(SetTimes(file, kMarch2018, kMarch2018));

    EXPECT_TRUE(platform::SetLastWriteTime(C(u"a.xml"), kJune2018));
    EXPECT_EQ(WriteTimeOf(file), kJune2018);
    EXPECT_EQ(AccessTimeOf(file), kMarch2018);  // before reading moves it
    EXPECT_EQ(ReadFile(file), "contenido");
}

TEST_F(FileOpsTest, SetLastWriteTimeRefusesWhatCannotBeWritten) {
    WriteFile(DriveC() / "fijo.xml", "x");
    fs::create_directory(DriveC() / "sub");
    for (const char* name : {"fijo.xml", "sub"}) ASSERT_TRUE(SetTimes(DriveC() / name, kMarch2018, kMarch2018));

    struct Case {
        std::u16string path;
        fs::path host;  // empty when there is no file to keep its time
    };
    std::vector<Case> cases = {
        {C(u"sub"), DriveC() / "sub"},
        {C(u"missing.xml"), {}},
        {u"\\\\server\\share\\a.xml", {}},
    };
    // Root could write it; Windows lets nobody.
    if (SetDosAttributes(DriveC() / "fijo.xml", true, false, false)) {
        cases.push_back({C(u"fijo.xml"), DriveC() / "fijo.xml"});
    }
    for (const Case& c : cases) {
        EXPECT_FALSE(platform::SetLastWriteTime(c.path, kJune2018)) << Utf8(c.path);
        if (!c.host.empty()) {
            EXPECT_EQ(WriteTimeOf(c.host), kMarch2018) << Utf8(c.path);
        }
    }
    EXPECT_FALSE(Exists(DriveC() / "missing.xml"));
}

TEST_F(FileOpsTest, MoveRenamesButNeverReplaces) {
    WriteFile(DriveC() / "a.pdf", "origen");
    WriteFile(DriveC() / "mes" / "ocupado.pdf", "destino");

    for (const std::u16string& target : {C(u"mes\\ocupado.pdf"), C(u"mes"), C(u"falta\\a.pdf"),
                                         std::u16string(u"\\\\server\\share\\a.pdf"), std::u16string(u"Q:\\a.pdf"),
                                         C(u"mes\\a?.pdf")}) {
        EXPECT_FALSE(platform::MoveWithoutReplacing(C(u"a.pdf"), target)) << Utf8(target);
    }
    EXPECT_FALSE(platform::MoveWithoutReplacing(C(u"missing.pdf"), C(u"mes\\b.pdf")));
    EXPECT_EQ(ReadFile(DriveC() / "a.pdf"), "origen");
    EXPECT_EQ(ReadFile(DriveC() / "mes" / "ocupado.pdf"), "destino");
    EXPECT_FALSE(Exists(DriveC() / "falta"));
    EXPECT_FALSE(Exists(DriveC() / "mes" / "b.pdf"));

    EXPECT_TRUE(platform::MoveWithoutReplacing(C(u"a.pdf"), C(u"mes\\a.pdf")));
    EXPECT_EQ(ReadFile(DriveC() / "mes" / "a.pdf"), "origen");
    EXPECT_FALSE(Exists(DriveC() / "a.pdf"));
}

TEST_F(FileOpsTest, MoveRefusesASourceAnotherWriterHolds) {
    WriteFile(DriveC() / "a.pdf", "origen");
    {
        platform::AppendFile writer(C(u"a.pdf"));
        EXPECT_FALSE(platform::MoveWithoutReplacing(C(u"a.pdf"), C(u"b.pdf")));
        EXPECT_TRUE(Exists(DriveC() / "a.pdf"));
        EXPECT_FALSE(Exists(DriveC() / "b.pdf"));
    }
    EXPECT_TRUE(platform::MoveWithoutReplacing(C(u"a.pdf"), C(u"b.pdf")));
}

TEST_F(FileOpsTest, MoveAcrossVolumesKeepsContentTimeAndAttributes) {
    std::optional<std::u16string> other = OtherVolume();
    if (!other) SKIP_WHERE_IT_CANNOT_RUN("no second volume here");
    fs::create_directory(Host(*other + u"\\mes"));
    // Only where both file systems keep them.
    WriteFile(Host(*other + u"\\probe"), "x");
    const bool attributes = SetDosAttributes(Host(*other + u"\\probe"), true, true, true);
    const std::string content = BigContent();
    struct Case {
        std::u16string name;
        bool readOnly, hidden, system;
    } cases[] = {
        {u"a.pdf", false, true, true},
        {u"fijo.pdf", true, false, false},  // a read-only source goes all the same, as a rename lets it
    };
    for (const Case& c : cases) {
        const fs::path source = Host(C(c.name));
        WriteFile(source, content);
        ASSERT_TRUE(SetTimes(source, kMarch2018, kJune2018));
        const bool marked = attributes && SetDosAttributes(source, c.readOnly, c.hidden, c.system);

        const std::u16string target = *other + u"\\mes\\" + c.name;
        ASSERT_TRUE(platform::MoveWithoutReplacing(C(c.name), target)) << Utf8(c.name);
        EXPECT_EQ(WriteTimeOf(Host(target)), kJune2018);
        if (marked) {
            auto entries = platform::FindFiles(target);
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].attributes.hidden, c.hidden) << Utf8(c.name);
            EXPECT_EQ(entries[0].attributes.system, c.system) << Utf8(c.name);
            EXPECT_EQ(entries[0].attributes.readOnly, c.readOnly) << Utf8(c.name);
        }
        EXPECT_EQ(ReadFile(Host(target)), content);
        EXPECT_FALSE(Exists(source));
    }
}

TEST_F(FileOpsTest, MoveAcrossVolumesRefusedLeavesBothSides) {
    std::optional<std::u16string> other = OtherVolume();
    if (!other) SKIP_WHERE_IT_CANNOT_RUN("no second volume here");
    WriteFile(DriveC() / "a.pdf", "origen");
    WriteFile(Host(*other + u"\\ocupado.pdf"), "destino");
    fs::create_directory(DriveC() / "mes");

    EXPECT_FALSE(platform::MoveWithoutReplacing(C(u"a.pdf"), *other + u"\\ocupado.pdf"));
    EXPECT_FALSE(platform::MoveWithoutReplacing(C(u"a.pdf"), *other + u"\\falta\\a.pdf"));
    EXPECT_FALSE(platform::MoveWithoutReplacing(C(u"mes"), *other + u"\\mes"));  // a folder is not copied
    EXPECT_EQ(ReadFile(DriveC() / "a.pdf"), "origen");
    EXPECT_EQ(ReadFile(Host(*other + u"\\ocupado.pdf")), "destino");
    EXPECT_TRUE(fs::is_directory(DriveC() / "mes"));
    EXPECT_FALSE(Exists(Host(*other + u"\\falta")));
    EXPECT_FALSE(Exists(Host(*other + u"\\mes")));
}

TEST_F(FileOpsTest, MoveOntoAFullDiskLeavesTheSourceWholeAndNoCopy) {
    std::optional<std::u16string> small = SmallDisk();
    if (!small) SKIP_WHERE_IT_CANNOT_RUN("no small disk here");
    const std::string big(512 * 1024, 'b');
    WriteFile(DriveC() / "grande.pdf", big);

    EXPECT_FALSE(platform::MoveWithoutReplacing(C(u"grande.pdf"), *small + u"\\grande.pdf"));
    EXPECT_EQ(ReadFile(DriveC() / "grande.pdf"), big);
    EXPECT_TRUE(fs::is_empty(Host(*small)));  // nor a copy under another name
}
