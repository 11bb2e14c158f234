#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/activity_log.h"
#include "app/correccion_tfd.h"
#include "platform/filesystem.h"
#include "platform/unicode.h"
#include "support/folder_walker.h"
#include "tests/prefix_test-posix.h"
#include "tests/stamp_texts.h"
#include "tests/walk_notes.h"

namespace fs = std::filesystem;

using Paths = std::vector<std::u16string>;

class FolderWalkerPosixTest : public PrefixTest {
protected:
    Paths Walk(const std::u16string& folder, bool recurse) {
        Paths seen;
        int countTrue = 0, countFalse = 0;
        support::ProcesaArchs(
            folder, u"*.xml", countTrue,
            [&](const std::u16string& path) {
                seen.push_back(path);
                return true;
            },
            countFalse, recurse);
        std::sort(seen.begin(), seen.end());
        return seen;
    }
};

TEST_F(FolderWalkerPosixTest, DotFilesAreLeftOutAndFilesWithoutWriteBitsOffered) {
    const fs::path folder = DriveC() / "mes";
    WriteFile(folder / ".oculto.xml", "x");
    WriteFile(folder / "fijo.xml", "x");
    fs::permissions(folder / "fijo.xml", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    WriteFile(folder / ".sub" / "dentro.xml", "x");  // a hidden folder is still walked

    EXPECT_EQ(Walk(u"C:\\mes", true), (Paths{u"C:\\mes\\.sub\\dentro.xml", u"C:\\mes\\fijo.xml"}));
}

TEST_F(FolderWalkerPosixTest, AnEmptyFolderIsTheRootOfTheCurrentDrive) {
    WriteFile(DriveC() / "a.xml", "x");
    WriteFile(DriveC() / "mes" / "b.xml", "x");
    fs::current_path(DriveC() / "mes");

    EXPECT_EQ(Walk(u"", false), (Paths{u"\\a.xml"}));
}

// Names an unzip without the right charset leaves, and names with characters
// Windows forbids: each invoice is read, repaired, timed and shown like any
// other.
TEST_F(FolderWalkerPosixTest, FilesWithNamesWindowsCannotHoldAreRepaired) {
    FixClock(2018, 3, 5, 10, 0, 0);
    const std::string names[] = {"a\xF1o.xml", "q?x:y.xml", "tab\t\"z\".xml"};
    const HostTime written = Utc(2018, 3, 1, 9, 30, 0);
    for (const std::string& name : names) {
        WriteFile(DriveC() / "mes" / name, Invoice(kOpening + kUuid));
        ASSERT_TRUE(SetTimes(DriveC() / "mes" / name, written, written));
    }
    app::ActivityLog log;
    std::vector<std::string> shown;
    log.SetObserver([&](const std::u16string& line, bool) { shown.push_back(platform::HostBytes(line)); });
    app::CorreccionTfd correccion(log);

    app::Lote lote(log, false);
    app::CorrigeCarpeta(correccion, lote, u"C:\\mes");

    std::sort(shown.begin(), shown.end() - 1);
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        EXPECT_EQ(ReadFile(DriveC() / "mes" / name), Invoice(kOpening + " " + kAttribute + " " + kUuid)) << name;
        EXPECT_EQ(WriteTimeOf(DriveC() / "mes" / name), written) << name;
        expected.push_back("xsi:schemalocation Aplicado a C:\\mes\\" + name);
    }
    std::sort(expected.begin(), expected.end());
    expected.push_back("Se verificaron o corrigieron 3 de 3 archivos de la carpeta C:\\mes");
    EXPECT_EQ(shown, expected);
    // The log's code page has no such characters.
    std::istringstream file(ReadFile(Host(u"C:\\inetpub\\wwwroot\\rudodoro\\bitacora\\ZeriDiradu180305.txt")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end() - 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"xsi:schemalocation Aplicado a C:\\mes\\a?o.xml\r",
                                               "xsi:schemalocation Aplicado a C:\\mes\\q?x?y.xml\r",
                                               "xsi:schemalocation Aplicado a C:\\mes\\tab??z?.xml\r",
                                               "Se verificaron o corrigieron 3 de 3 archivos de la carpeta C:\\mes\r"}));
}

TEST_F(FolderWalkerPosixTest, FilesThatCannotBeReachedAreReportedAndNotDone) {
    WriteFile(DriveC() / "mes" / "a.xml", "x");
    WriteFile(DriveC() / "mes" / ".b.xml", "x");  // hidden by its name: never offered
    fs::permissions(DriveC() / "mes", fs::perms::owner_read);

    int countTrue = 0, countFalse = 0;
    Paths checked, reported;
    // Without root's rights, which would read the folders anyway.
    WalkNotes notes;
    notes.unreachable = [&](const std::u16string& path) { reported.push_back(path); };
    auto walk = [&](const std::u16string& folder) {
        return AsUnprivileged([&] {
            support::ProcesaArchs(
                folder, u"*.xml", countTrue,
                [&](const std::u16string& path) {
                    checked.push_back(path);
                    return true;
                },
                countFalse, true, notes);
        });
    };
    ASSERT_TRUE(walk(u"C:\\mes")) << "capabilities cannot be dropped here";
    fs::permissions(DriveC() / "mes", fs::perms::owner_all);
    EXPECT_TRUE(checked.empty());
    EXPECT_EQ(reported, (Paths{u"C:\\mes\\a.xml"}));
    EXPECT_EQ(countTrue, 0);
    EXPECT_EQ(countFalse, 1);

    // A subfolder that may not be read would look empty to the walk.
    WriteFile(DriveC() / "anio" / "cerrada" / "c.xml", "x");
    WriteFile(DriveC() / "anio" / "d.xml", "x");
    fs::permissions(DriveC() / "anio" / "cerrada", fs::perms::none);
    checked.clear();
    reported.clear();
    ASSERT_TRUE(walk(u"C:\\anio"));
    fs::permissions(DriveC() / "anio" / "cerrada", fs::perms::owner_all);
    EXPECT_EQ(checked, (Paths{u"C:\\anio\\d.xml"}));
    EXPECT_EQ(reported, (Paths{u"C:\\anio\\cerrada"}));
    EXPECT_EQ(countTrue, 1);
    EXPECT_EQ(countFalse, 2);
}

// Without a record of the folders entered, these links would make the walk endless.
TEST_F(FolderWalkerPosixTest, AFolderMetAgainThroughALinkIsReportedAndLeftOut) {
    const fs::path folder = DriveC() / "mes";
    WriteFile(folder / "a.xml", "x");
    WriteFile(folder / "sub" / "b.xml", "x");
    fs::create_directory_symlink(".", folder / "self");
    fs::create_directory_symlink("..", folder / "sub" / "up");
    fs::create_directory_symlink("sub", folder / "otra");  // no loop, but the same folder
    int calls = 0;
    auto bounded = [&calls] {
        if (++calls > 50) throw std::runtime_error("the walk does not end");
    };

    int countTrue = 0, countFalse = 0;
    Paths checked, reported, repeated;
    WalkNotes notes;
    notes.unreachable = [&](const std::u16string& path) {
        bounded();
        reported.push_back(path);
    };
    notes.metAgain = [&](const std::u16string& path) {
        bounded();
        repeated.push_back(path);
    };
    support::ProcesaArchs(
        u"C:\\mes", u"*.xml", countTrue,
        [&](const std::u16string& path) {
            bounded();
            checked.push_back(path);
            return true;
        },
        countFalse, true, notes);
    std::sort(checked.begin(), checked.end());
    std::sort(repeated.begin(), repeated.end());
    ASSERT_EQ(checked.size(), 2u);
    EXPECT_EQ(checked[0], u"C:\\mes\\a.xml");
    // The one of sub and otra met first is walked, the other is met again.
    const bool subFirst = checked[1] == u"C:\\mes\\sub\\b.xml";
    EXPECT_EQ(checked[1], subFirst ? u"C:\\mes\\sub\\b.xml" : u"C:\\mes\\otra\\b.xml");
    const Paths again = subFirst ? Paths{u"C:\\mes\\otra", u"C:\\mes\\self", u"C:\\mes\\sub\\up"}
                                 : Paths{u"C:\\mes\\otra\\up", u"C:\\mes\\self", u"C:\\mes\\sub"};
    EXPECT_EQ(repeated, again);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(countTrue, 2);
    EXPECT_EQ(countFalse, 0);

    // The correction command says so in its log, and counts each invoice once.
    fs::remove(folder / "otra");
    app::ActivityLog log;
    calls = 0;
    log.SetObserver([&](const std::u16string&, bool) { bounded(); });
    app::CorreccionTfd correccion(log);
    app::Lote lote(log, false);
    app::CorrigeCarpeta(correccion, lote, u"C:\\mes", true);
    Paths lines(log.Lines().begin(), log.Lines().end());
    std::sort(lines.begin(), lines.end() - 1);
    EXPECT_EQ(lines, (Paths{u"Carpeta ya recorrida, se omite C:\\mes\\self",
                            u"Carpeta ya recorrida, se omite C:\\mes\\sub\\up", u"No tiene TFD C:\\mes\\a.xml",
                            u"No tiene TFD C:\\mes\\sub\\b.xml",
                            u"Se verificaron o corrigieron 0 de 2 archivos de la carpeta C:\\mes"}));
}

TEST_F(FolderWalkerPosixTest, ALinkToAFolderHasTheFoldersIdentity) {
    fs::create_directories(DriveC() / "mes");
    fs::create_directory_symlink("mes", DriveC() / "enlace");

    const std::optional<platform::FolderIdentity> folder = platform::IdentityOf(u"C:\\mes");
    ASSERT_TRUE(folder);
    EXPECT_EQ(platform::IdentityOf(u"C:\\enlace"), folder);
}
