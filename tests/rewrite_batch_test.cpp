#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/append_file.h"
#include "platform/file_ops.h"
#include "platform/whole_file.h"
#include "tests/rewrite_batch_test.h"

namespace fs = std::filesystem;
using platform::RewriteBatch;

namespace {

platform::FileTime NewTime(int n) { return platform::FileTime{std::chrono::seconds(1'552'000'000 + n * 86'400)}; }

const HostTime kOldTime = Utc(2018, 3, 5, 10, 15, 36);

std::string Refused(const std::u16string& path, const std::string& why) {
    return "Cannot create file \"" + Utf8(path) + "\". " + why;
}

const std::string kInUse = "The process cannot access the file because it is being used by another process";

}  // namespace

TEST_F(RewriteBatchTest, SeveralFilesTakeTheirPlacesWithTheirTimesAndMarks) {
    fs::create_directory(DriveC() / "sub");
    const std::vector<std::u16string> paths = {C(u"a.xml"), C(u"sub\\b.xml"), C(u"c.xml"), C(u"nuevo.xml")};
    std::vector<std::string> marks;
    for (int i = 0; i < 3; ++i) {
        WriteFile(Host(paths[i]), "viejo " + std::to_string(i));
        ASSERT_TRUE(MarkAsOwn(Host(paths[i]), i));
        marks.push_back(OwnMarks(Host(paths[i])));
    }
    // So that one file's marks given to another would tell; Wine keeps none
    // that a rewrite would not refuse.
    EXPECT_TRUE(marks[0] != marks[1] || !MarksTell());

    RewriteBatch batch;
    std::vector<std::string> contents;
    std::size_t bytes = 0;
    for (int i = 0; i < 4; ++i) {
        contents.push_back("nuevo " + std::to_string(i) + std::string(i * 1000, 'x'));
        EXPECT_TRUE(batch.Add(paths[i], contents[i], NewTime(i)));
        bytes += contents[i].size();
    }
    EXPECT_EQ(batch.Size(), 4u);
    EXPECT_EQ(batch.Bytes(), bytes);
    // Held and not yet in place.
    EXPECT_EQ(ErrorOf([&] { platform::ReadWholeFile(paths[0]); }),
              "Cannot open file \"" + Utf8(paths[0]) + "\". " + kInUse);
    EXPECT_EQ(ReadFile(Host(paths[2])), "viejo 2");
    EXPECT_FALSE(Exists(Host(paths[3])));

    CommitOutcome done = CommitCounted(batch);
    EXPECT_EQ(done.placed, 4u);
    EXPECT_EQ(done.error, "");
    EXPECT_EQ(batch.Size(), 0u);
    EXPECT_EQ(batch.Bytes(), 0u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ReadFile(Host(paths[i])), contents[i]) << i;
        EXPECT_EQ(platform::LastWriteTime(paths[i]), NewTime(i)) << i;
        if (i < 3) {
            EXPECT_EQ(OwnMarks(Host(paths[i])), marks[i]) << i;
        }
    }
    EXPECT_TRUE(Leftovers(DriveC()).empty());
    EXPECT_TRUE(Leftovers(DriveC() / "sub").empty());

    // Emptied, the batch commits nothing, and that is no error.
    done = CommitCounted(batch);
    EXPECT_EQ(done.placed, 0u);
    EXPECT_EQ(done.error, "");
}

// Each refusal of a rewrite, raised by the Add alone: what was added before
// still goes in place.
TEST_F(RewriteBatchTest, ARefusedAddRaisesAsTheRewriteAndTheOthersStillCommit) {
    const std::u16string first = C(u"a.xml"), refused = C(u"f.xml");
    struct Case {
        const char* name;
        // What stands in the way, for as long as it is held.
        std::function<std::shared_ptr<void>()> fault;
        std::string why;
    } cases[] = {
        {"read-only",
         [&] {
             EXPECT_TRUE(SetDosAttributes(Host(refused), true, false, false));
             return nullptr;
         },
         "Access is denied"},
        {"held by another writer", [&] { return std::make_shared<platform::AppendFile>(refused); }, kInUse},
        {"changed since it was read",
         [&] {
             WriteFile(Host(refused), "otro");
             return nullptr;
         },
         kInUse},
        {"written in place since it was read, its time put back",
         [&] {
             EXPECT_TRUE(WriteInPlaceKeepingTime(Host(refused), "otro!"));
             return nullptr;
         },
         kInUse},
    };
    for (const Case& c : cases) {
        WriteFile(Host(first), "viejo");
        WriteFile(Host(refused), "viejo");
        platform::FileVersion read;
        platform::ReadWholeFile(refused, &read);
        RewriteBatch batch;
        EXPECT_TRUE(batch.Add(first, "nuevo"));
        {
            std::shared_ptr<void> fault = c.fault();
            EXPECT_EQ(ErrorOf([&] { static_cast<void>(batch.Add(refused, "nuevo", std::nullopt, read)); }), Refused(refused, c.why))
                << c.name;
        }
        const std::string before = ReadFile(Host(refused));
        EXPECT_EQ(batch.Size(), 1u) << c.name;
        EXPECT_EQ(batch.Bytes(), 5u) << c.name;

        CommitOutcome done = CommitCounted(batch);
        EXPECT_EQ(done.placed, 1u) << c.name;
        EXPECT_EQ(done.error, "") << c.name;
        EXPECT_EQ(ReadFile(Host(first)), "nuevo") << c.name;
        EXPECT_EQ(ReadFile(Host(refused)), before) << c.name;
        EXPECT_TRUE(Leftovers(DriveC()).empty()) << c.name;
        ASSERT_TRUE(SetDosAttributes(Host(refused), false, false, false));
    }
}

// The same number of bytes, and the last-write time the read saw: the
// rewrite alone tells the change as well.
TEST_F(RewriteBatchTest, AFileWrittenInPlaceWithItsTimePutBackIsNotReplaced) {
    const std::u16string path = C(u"a.xml");
    WriteFile(Host(path), "viejo");
    ASSERT_TRUE(SetTimes(Host(path), kOldTime, kOldTime));
    platform::FileVersion read;
    platform::ReadWholeFile(path, &read);
    ASSERT_TRUE(WriteInPlaceKeepingTime(Host(path), "otro!"));
    EXPECT_EQ(WriteTimeOf(Host(path)), kOldTime);

    EXPECT_EQ(ErrorOf([&] { platform::RewriteWholeFile(path, "nuevo", NewTime(1), read); }), Refused(path, kInUse));
    EXPECT_EQ(ReadFile(Host(path)), "otro!");
    EXPECT_EQ(WriteTimeOf(Host(path)), kOldTime);
    EXPECT_TRUE(Leftovers(DriveC()).empty());
}

TEST_F(RewriteBatchTest, ABatchThatGoesUncommittedLeavesEveryFileAsItWas) {
    const std::u16string a = C(u"a.xml"), b = C(u"b.xml"), made = C(u"nuevo.xml");
    for (const std::u16string& path : {a, b}) {
        WriteFile(Host(path), "viejo");
        ASSERT_TRUE(SetTimes(Host(path), kOldTime, kOldTime));
    }
    {
        RewriteBatch batch;
        EXPECT_TRUE(batch.Add(a, "nuevo a", NewTime(1)));
        EXPECT_TRUE(batch.Add(b, "nuevo b", NewTime(2)));
        EXPECT_TRUE(batch.Add(made, "nuevo", NewTime(3)));
        EXPECT_EQ(Leftovers(DriveC()).size(), 3u);
        // The batch holds its files as any other writer does.
        EXPECT_EQ(ErrorOf([&] { static_cast<void>(batch.Add(a, "otra vez")); }), Refused(a, kInUse));
        EXPECT_EQ(batch.Size(), 3u);
    }
    for (const std::u16string& path : {a, b}) {
        EXPECT_EQ(platform::ReadWholeFile(path), "viejo") << Utf8(path);
        EXPECT_EQ(WriteTimeOf(Host(path)), kOldTime) << Utf8(path);
    }
    EXPECT_FALSE(Exists(Host(made)));
    EXPECT_TRUE(Leftovers(DriveC()).empty());
}

TEST_F(RewriteBatchTest, ARenameThatFailsLeavesTheFilesBeforeItInPlaceAndTheRestAsTheyWere) {
    const std::vector<std::u16string> paths = {C(u"a.xml"), C(u"b.xml"), C(u"c.xml"), C(u"d.xml")};
    for (const std::u16string& path : paths) {
        WriteFile(Host(path), "viejo");
        ASSERT_TRUE(SetTimes(Host(path), kOldTime, kOldTime));
    }
    RewriteBatch batch;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(batch.Add(paths[i], "nuevo", NewTime(i)));
    CommitOutcome done;
    {
        RenameBlocker blocker(Host(paths[2]));
        if (!blocker.Blocked()) SKIP_WHERE_IT_CANNOT_RUN("no rename can be blocked here");
        done = CommitCounted(batch);
    }
    EXPECT_EQ(done.placed, 2u);
    EXPECT_EQ(done.error, Refused(paths[2], RenameBlocker::Refusal()));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ReadFile(Host(paths[i])), i < 2 ? "nuevo" : "viejo") << i;
        if (i < 2) {
            EXPECT_EQ(platform::LastWriteTime(paths[i]), NewTime(i)) << i;
        } else {
            EXPECT_EQ(WriteTimeOf(Host(paths[i])), kOldTime) << i;
        }
    }
    EXPECT_TRUE(Leftovers(DriveC()).empty());
    // Abandoned, the last one is free for the next rewrite.
    platform::RewriteWholeFile(paths[3], "luego");
    EXPECT_EQ(ReadFile(Host(paths[3])), "luego");
}

// What the caller does with each file in place (logging it) may fail: the
// files after it are abandoned, as after a rename that fails.
TEST_F(RewriteBatchTest, ACallerThatRaisesOnceAFileIsInPlaceLeavesTheLaterFilesAsTheyWere) {
    RewriteBatch batch;
    const std::vector<std::u16string> paths = AddThree(batch);
    std::vector<std::size_t> placed;
    EXPECT_EQ(ErrorOf([&] {
                  batch.Commit([&](std::size_t i) {
                      placed.push_back(i);
                      if (i == 1) throw platform::Error(u"no se pudo");
                  });
              }),
              "no se pudo");
    EXPECT_EQ(placed, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(ReadFile(Host(paths[0])), "nuevo");
    EXPECT_EQ(ReadFile(Host(paths[1])), "nuevo");
    EXPECT_EQ(ReadFile(Host(paths[2])), "viejo");
    EXPECT_TRUE(Leftovers(DriveC()).empty());
    EXPECT_EQ(batch.Size(), 0u);
}

// A disk with room for one new content at a time: the second does not fit
// beside the first, which is told, not raised, and leaves nothing behind;
// once the first has taken its file's place, whose room it frees, the second
// fits. A content that does not fit alone raises.
TEST_F(RewriteBatchTest, AFullDiskTellsOfAFileThatFitsOnlyOnceTheOthersAreInPlace) {
    std::optional<std::u16string> disk = SmallDisk();
    if (!disk) SKIP_WHERE_IT_CANNOT_RUN("no small disk here");
    const std::string old(40'000, 'v'), repaired(40'200, 'n');
    std::vector<std::u16string> paths;
    for (int i = 0; i < 2; ++i) {
        paths.push_back(*disk + u"\\f" + char16_t(u'0' + i) + u".xml");
        WriteFile(Host(paths.back()), old);
    }
    // Room for one and a half new contents.
    const std::uintmax_t room = fs::space(Host(*disk)).available;
    ASSERT_GT(room, 60'000u);
    WriteFile(Host(*disk + u"\\relleno"), std::string(room - 60'000, 'x'));

    RewriteBatch batch;
    EXPECT_TRUE(batch.Add(paths[0], repaired));
    EXPECT_FALSE(batch.Add(paths[1], repaired));
    EXPECT_EQ(batch.Size(), 1u);
    EXPECT_EQ(Leftovers(Host(*disk)).size(), 1u);
    // Not held any more, as no writer holds it.
    EXPECT_TRUE(platform::ReadWholeFile(paths[1]) == old);

    CommitOutcome done = CommitCounted(batch);
    EXPECT_EQ(done.placed, 1u);
    EXPECT_EQ(done.error, "");
    EXPECT_TRUE(batch.Add(paths[1], repaired));
    done = CommitCounted(batch);
    EXPECT_EQ(done.error, "");
    for (const std::u16string& path : paths) EXPECT_TRUE(ReadFile(Host(path)) == repaired) << Utf8(path);

    EXPECT_EQ(ErrorOf([&] { static_cast<void>(batch.Add(paths[0], std::string(200'000, 'g'))); }), "Stream write error");
    EXPECT_TRUE(ReadFile(Host(paths[0])) == repaired);
    EXPECT_TRUE(Leftovers(Host(*disk)).empty());
}
