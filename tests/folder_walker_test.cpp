#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_ops.h"
#include "platform/filesystem.h"
#include "platform/number_text.h"
#include "support/folder_walker.h"
#include "tests/scratch.h"
#include "tests/walk_notes.h"

namespace fs = std::filesystem;

using Paths = std::vector<std::u16string>;

class FolderWalkerTest : public ScratchTest {
protected:
    // Walks with a check that notes each path and answers true for names
    // holding "ok".
    bool Walk(const std::u16string& folder, const std::u16string& mask, bool recurse) {
        return support::ProcesaArchs(
            folder, mask, countTrue_,
            [this](const std::u16string& path) {
                seen_.push_back(path);
                return path.find(u"ok") != std::u16string::npos;
            },
            countFalse_, recurse);
    }

    static Paths Sorted(Paths paths) {
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // The message the walk raised, with the check failing on its nth call.
    template <typename Raise>
    std::u16string FailureOf(const std::u16string& folder, bool recurse, int nth, Raise raise) {
        int calls = 0;
        try {
            support::ProcesaArchs(
                folder, u"*.xml", countTrue_,
                [&](const std::u16string& path) {
                    seen_.push_back(path);
                    if (++calls == nth) raise();
                    return true;
                },
                countFalse_, recurse);
        } catch (const platform::Error& error) {
            return error.message();
        }
        ADD_FAILURE() << "the walk raised nothing";
        return u"";
    }

    int countTrue_ = 0;
    int countFalse_ = 0;
    Paths seen_;
};

TEST_F(FolderWalkerTest, OffersMatchingFilesAndCountsTheAnswers) {
    for (const char* name : {"ok1.xml", "no.XML", "ok2.txt", "d/ok3.xml"}) WriteFile(DriveC() / "mes" / name, "x");
    // The counters are the caller's: added to, never reset.
    countTrue_ = 10;
    countFalse_ = 20;

    EXPECT_TRUE(Walk(C(u"mes"), u"*.xml", false));
    EXPECT_EQ(Sorted(seen_), (Paths{C(u"mes\\no.XML"), C(u"mes\\ok1.xml")}));
    EXPECT_EQ(countTrue_, 11);
    EXPECT_EQ(countFalse_, 21);
}

TEST_F(FolderWalkerTest, SubfoldersAreWalkedBeforeTheFolderItself) {
    for (const char* name : {"a.xml", "b.XML", "c.txt", "d/e.xml", "d/f/g.xml"}) {
        WriteFile(DriveC() / "mes" / name, "x");
    }

    EXPECT_TRUE(Walk(C(u"mes"), u"*.xml", true));
    ASSERT_EQ(seen_.size(), 4u);
    EXPECT_EQ(seen_[0], C(u"mes\\d\\f\\g.xml"));
    EXPECT_EQ(seen_[1], C(u"mes\\d\\e.xml"));
    EXPECT_EQ(Sorted({seen_[2], seen_[3]}), (Paths{C(u"mes\\a.xml"), C(u"mes\\b.XML")}));
    EXPECT_EQ(countFalse_, 4);
}

TEST_F(FolderWalkerTest, EachFolderWalkedIsToldOfBeforeItsFiles) {
    for (const char* name : {"a.xml", "d/e.xml", "d/f/g.xml"}) WriteFile(DriveC() / "mes" / name, "x");
    for (bool recurse : {false, true}) {
        Paths events;
        WalkNotes notes;
        notes.entering = [&](const std::u16string& folder) { events.push_back(u"entra " + folder); };
        support::ProcesaArchs(
            C(u"mes"), u"*.xml", countTrue_,
            [&](const std::u16string& path) {
                events.push_back(path);
                return true;
            },
            countFalse_, recurse, notes);
        EXPECT_EQ(events, recurse ? (Paths{u"entra " + C(u"mes"), u"entra " + C(u"mes\\d"),
                                           u"entra " + C(u"mes\\d\\f"), C(u"mes\\d\\f\\g.xml"),
                                           C(u"mes\\d\\e.xml"), C(u"mes\\a.xml")})
                                  : (Paths{u"entra " + C(u"mes"), C(u"mes\\a.xml")}));
    }
}

// What a batch shows of its progress: a folder's files, then each one counted.
TEST_F(FolderWalkerTest, EachListingTellsHowManyFilesItCountsAndEachIsToldAsCounted) {
    for (const char* name : {"a.xml", "ok.xml", "c.txt", "d/e.xml"}) WriteFile(DriveC() / "mes" / name, "x");
    WriteFile(DriveC() / "mes" / "oculto.xml", "x");
    if (!SetDosAttributes(DriveC() / "mes" / "oculto.xml", false, true, false)) {
        SKIP_WHERE_IT_CANNOT_RUN("no DOS attributes here");
    }
    Paths events;
    WalkNotes notes;
    notes.listed = [&](const std::u16string& folder, std::size_t files) {
        events.push_back(u"lista " + folder + u" " + std::u16string(1, static_cast<char16_t>(u'0' + files)));
    };
    notes.counted = [&](const std::u16string& path) { events.push_back(u"cuenta " + path); };
    auto check = [&](const std::u16string& path) {
        events.push_back(path);
        if (path.find(u"ok") != std::u16string::npos) throw platform::Error(u"malo");
        return true;
    };
    EXPECT_THROW(support::ProcesaArchs(C(u"mes"), u"*.xml", countTrue_, check, countFalse_, true, notes),
                 platform::Error);
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(Paths(events.begin(), events.begin() + 4),
              (Paths{u"lista " + C(u"mes\\d") + u" 1", C(u"mes\\d\\e.xml"), u"cuenta " + C(u"mes\\d\\e.xml"),
                     u"lista " + C(u"mes") + u" 2"}));
    // The file that raised is not counted, nor told as counted.
    const Paths rest(events.begin() + 4, events.end());
    EXPECT_EQ(rest.back(), C(u"mes\\ok.xml"));
    EXPECT_TRUE(rest == (Paths{C(u"mes\\ok.xml")}) ||
                rest == (Paths{C(u"mes\\a.xml"), u"cuenta " + C(u"mes\\a.xml"), C(u"mes\\ok.xml")}))
        << rest.size();
}

TEST_F(FolderWalkerTest, HiddenFilesAndSystemFoldersAreLeftOut) {
    struct Entry {
        const char* name;  // a file, or a folder holding dentro.xml
        bool readOnly, hidden, system;
    } entries[] = {
        {"oculto.xml", false, true, false},  {"sistema.xml", false, false, true},
        {"fijo.xml", true, false, false},    {"oculta", false, true, false},
        {"sistemica", false, false, true},
    };
    for (const Entry& e : entries) {
        const fs::path path = DriveC() / "mes" / e.name;
        WriteFile(path.extension() == ".xml" ? path : path / "dentro.xml", "x");
        if (!SetDosAttributes(path, e.readOnly, e.hidden, e.system)) SKIP_WHERE_IT_CANNOT_RUN("no DOS attributes here");
    }

    EXPECT_TRUE(Walk(C(u"mes"), u"*.xml", true));
    EXPECT_EQ(Sorted(seen_), (Paths{C(u"mes\\fijo.xml"), C(u"mes\\oculta\\dentro.xml"), C(u"mes\\sistema.xml")}));
}

TEST_F(FolderWalkerTest, AnErrorStopsTheWalkAndKeepsTheCounts) {
    for (const char* name : {"a.xml", "b.xml", "c.xml"}) WriteFile(DriveC() / "mes" / name, "x");

    EXPECT_EQ(FailureOf(C(u"mes"), false, 2, [] { throw platform::Error(u"No se pudo leer"); }),
              u"Error ProcesaArchs: No se pudo leer");
    EXPECT_EQ(seen_.size(), 2u);
    EXPECT_EQ(countTrue_, 1);
    EXPECT_EQ(countFalse_, 0);
}

TEST_F(FolderWalkerTest, EveryLevelAnErrorLeavesAddsThePrefix) {
    WriteFile(DriveC() / "mes" / "a.xml", "x");
    WriteFile(DriveC() / "mes" / "d" / "e.xml", "x");
    WriteFile(DriveC() / "mes" / "d" / "f" / "g.xml", "x");

    EXPECT_EQ(FailureOf(C(u"mes"), true, 2, [] { throw platform::Error(u"malo"); }),
              u"Error ProcesaArchs: Error ProcesaArchs: malo");
    EXPECT_EQ(seen_, (Paths{C(u"mes\\d\\f\\g.xml"), C(u"mes\\d\\e.xml")}));
    EXPECT_EQ(countTrue_, 1);
}

TEST_F(FolderWalkerTest, OtherErrorsBecomeTheOneErrorKind) {
    WriteFile(DriveC() / "mes" / "a.xml", "x");

    EXPECT_EQ(FailureOf(C(u"mes"), false, 1, [] { throw std::bad_alloc(); }), u"Error ProcesaArchs: Out of memory");
    EXPECT_EQ(FailureOf(C(u"mes"), false, 1, [] { throw std::runtime_error("disco lleno"); }),
              u"Error ProcesaArchs: disco lleno");
}

TEST_F(FolderWalkerTest, NothingToWalkIsNoError) {
    fs::create_directories(DriveC() / "vacia");

    for (const std::u16string& folder : {C(u"vacia"), C(u"no-existe"), std::u16string(u"Q:\\mes")}) {
        EXPECT_TRUE(Walk(folder, u"*.*", true)) << Utf8(folder);
    }
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(countTrue_, 0);
    EXPECT_EQ(countFalse_, 0);
}

TEST_F(FolderWalkerTest, FilesTheCheckRenamesOrMovesAreMetOnce) {
    const fs::path folder = DriveC() / "mes";
    for (int i = 0; i < 50; ++i) WriteFile(folder / ("f" + std::to_string(i) + ".xml"), "x");
    fs::create_directory(folder / "hechos");

    auto renames = [&](const std::u16string& path) {
        seen_.push_back(path);
        if (path.size() % 2) return platform::MoveWithoutReplacing(path, path + u".hecho");
        std::u16string name = path.substr(path.find_last_of(u'\\'));
        return platform::MoveWithoutReplacing(path, C(u"mes\\hechos") + name);
    };
    EXPECT_TRUE(support::ProcesaArchs(C(u"mes"), u"*.*", countTrue_, renames, countFalse_, true));
    EXPECT_EQ(seen_.size(), 50u);
    Paths sorted = Sorted(seen_);
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
    EXPECT_EQ(countTrue_, 50);
}

// A folder's files are listed once its subfolders are walked: what their
// checks move up into it comes in its file pass.
TEST_F(FolderWalkerTest, FilesASubfoldersCheckMovesUpComeInTheFolderAfter) {
    for (int i = 0; i < 5; ++i) WriteFile(DriveC() / "mes" / "d" / ("f" + std::to_string(i) + ".xml"), "x");
    WriteFile(DriveC() / "mes" / "a.xml", "x");

    auto movesUp = [&](const std::u16string& path) {
        seen_.push_back(path);
        const std::u16string name = path.substr(path.find_last_of(u'\\'));
        return path.find(u"\\d\\") == std::u16string::npos || platform::MoveWithoutReplacing(path, C(u"mes") + name);
    };
    EXPECT_TRUE(support::ProcesaArchs(C(u"mes"), u"*.xml", countTrue_, movesUp, countFalse_, true));
    Paths expected{C(u"mes\\a.xml")};
    for (int i = 0; i < 5; ++i) {
        const std::u16string name = u"f" + platform::DecimalText(i) + u".xml";
        expected.push_back(C(u"mes\\d\\") + name);
        expected.push_back(C(u"mes\\") + name);
    }
    EXPECT_EQ(Sorted(seen_), Sorted(expected));
    EXPECT_EQ(countTrue_, 11);
}

TEST_F(FolderWalkerTest, ARelativeFolderIsJoinedAsGiven) {
    WriteFile(DriveC() / "mes" / "b.xml", "x");
    fs::current_path(DriveC() / "mes");

    EXPECT_TRUE(Walk(u".", u"*.xml", false));
    EXPECT_EQ(seen_, (Paths{u".\\b.xml"}));
}

TEST_F(FolderWalkerTest, EachFolderHasItsOwnIdentity) {
    WriteFile(DriveC() / "a" / "f.xml", "x");
    fs::create_directories(DriveC() / "b");

    const std::optional<platform::FolderIdentity> a = platform::IdentityOf(C(u"a"));
    ASSERT_TRUE(a);
    EXPECT_EQ(platform::IdentityOf(C(u"a")), a);
    EXPECT_NE(platform::IdentityOf(C(u"b")), a);
    EXPECT_TRUE(platform::IdentityOf(C(u"b")));
    EXPECT_FALSE(platform::IdentityOf(C(u"a\\f.xml")));
    EXPECT_FALSE(platform::IdentityOf(C(u"no-existe")));
}
