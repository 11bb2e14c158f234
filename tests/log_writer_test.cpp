#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/append_file.h"
#include "platform/error.h"
#include "support/log_writer.h"
#include "tests/log_writer_test.h"
#include "tests/scratch.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using support::CreaRuta;
using support::Destino;
using support::EscribeLinea;
using support::EscribeLineaDestino;
using support::EscribeLog;

TEST(DigitosCeros, CutsToTheLastDigitsThenPads) {
    struct Case {
        int n, width;
        std::u16string text;
    } cases[] = {{2018, 2, u"18"}, {3, 2, u"03"}, {2009, 2, u"09"}, {2100, 2, u"00"}, {12, 4, u"0012"}, {7, 0, u""}};
    for (const Case& c : cases) EXPECT_EQ(support::DigitosCeros(c.n, c.width), c.text) << c.n;
}

TEST_F(LogWriterTest, CreaRutaMakesEveryMissingFolder) {
    WriteFile(Host(C(u"archivo")), "x");
    // In the test's folder, so that a path from the root of the current drive
    // names the drive the test works on.
    fs::current_path(DriveC());
    const fs::path before = fs::current_path();
    const std::u16string driveRoot = C().substr(0, 2) + u"\\";
    struct Case {
        std::u16string path;
        bool result;
        std::vector<fs::path> made, notMade;
    };
    std::vector<Case> cases = {
        {C(u"n1\\n2\\n3"), true, {Host(C(u"n1\\n2\\n3"))}, {}},
        {u"", true, {}, {}},
        {u"\\\\server\\share\\new", false, {}, {Host(C(u"server"))}},
        {u"\\raiz", false, {}, {Host(driveRoot + u"raiz")}},
        {C(u"x\\\\y"), false, {Host(C(u"x"))}, {Host(C(u"x\\y"))}},
        {u"Q:\\sin\\unidad", false, {}, {}},
        {C(u"archivo\\sub"), false, {}, {Host(C(u"archivo")) / "sub"}},
        {C(u"p\\..\\q"), true, {Host(C(u"p")), Host(C(u"q"))}, {}},
        {C(u"t\\\\"), false, {Host(C(u"t"))}, {}},
    };
    // A drive of its own, with a final backslash.
    if (std::optional<std::u16string> other = OtherVolume()) {
        cases.push_back({*other + u"\\a\\b\\", true, {Host(*other + u"\\a\\b")}, {}});
    }
    // The second time every folder that could be made is there already.
    for (int time = 1; time <= 2; ++time) {
        for (const Case& c : cases) {
            EXPECT_EQ(CreaRuta(c.path), c.result) << Utf8(c.path) << " time " << time;
            for (const fs::path& folder : c.made) EXPECT_TRUE(fs::is_directory(folder)) << folder;
            for (const fs::path& folder : c.notMade) EXPECT_FALSE(Exists(folder)) << folder;
            EXPECT_EQ(fs::current_path(), before);
        }
    }
}

TEST_F(LogWriterTest, EscribeLineaMakesTheFileAndAppendsInTheAnsiCodePage) {
    const std::u16string log = C(u"l1\\l2\\l3\\log.txt");
    EXPECT_TRUE(EscribeLinea(log, u"a\u00F1o \u20AC"));
    EXPECT_TRUE(EscribeLinea(log, u"sin \u0101 mapa"));
    EXPECT_EQ(ReadFile(Host(log)), "a\xF1o \x80\r\nsin ? mapa\r\n");
    EXPECT_FALSE(Exists(Fatal()));
}

TEST_F(LogWriterTest, AFileThatCannotBeOpenedRaisesAndIsNotEmptied) {
    const std::u16string fixed = C(u"fijo.txt");
    WriteFile(Host(fixed), "antes\r\n");
    ASSERT_TRUE(SetDosAttributes(Host(fixed), true, false, false));
    WriteFile(Host(C(u"bloque")), "x");
    // A log folder setting of a megabyte.
    const std::u16string longLog = C(std::u16string(1 << 20, u'a') + u"\\log.txt");
    // The code and the path come with the message, the longest path's too.
    struct Case {
        std::u16string path;
        std::string message;
        unsigned code;
    } cases[] = {
        {fixed, "File access denied", 5},
        {C(u"bloque\\log.txt"), "I/O error 3", 3},
        {u"Q:\\sub\\log.txt", "I/O error 3", 3},  // Wine says 2 for a file in a missing drive's root
        {C(u"a?b.txt"), "I/O error 123", 123},
        {longLog,
         "I/O error 206: ruta de bitacora demasiado larga (" + std::to_string(longLog.size()) + " caracteres)", 206},
    };
    for (const Case& c : cases) {
        try {
            EscribeLinea(c.path, u"linea");
            ADD_FAILURE() << "no error for " << Utf8(c.path);
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.what(), c.message) << Utf8(c.path);
            EXPECT_EQ(e.code(), c.code) << Utf8(c.path);
            EXPECT_TRUE(e.path() == c.path) << Utf8(c.path);
        }
    }
    EXPECT_EQ(ReadFile(Host(fixed)), "antes\r\n");
    EXPECT_FALSE(Exists(Fatal()));
}

TEST_F(LogWriterTest, AnotherWriterIsWaitedForAWhileThenTheLineGoesToTheEmergencyFile) {
    const std::u16string log = C(u"ocupado.txt");
    WriteFile(Host(log), "antes\r\n");
    DrivenWait wait;
    auto holder = std::make_unique<platform::AppendFile>(log);
    wait.atPause = [&holder](int pause) {
        if (pause == 3) holder.reset();
    };
    EXPECT_TRUE(EscribeLinea(log, u"tras la espera"));
    EXPECT_EQ(wait.pauses, 3);  // written as soon as the holder let go
    EXPECT_EQ(ReadFile(Host(log)), "antes\r\ntras la espera\r\n");
    EXPECT_FALSE(Exists(Fatal()));

    // Held all along: two seconds, then no error ends the caller's batch.
    wait.atPause = nullptr;
    wait.waited = 0ms;
    platform::AppendFile keeper(log);
    EXPECT_EQ(EscribeLineaDestino(log, u"sin lugar"), Destino::kEmergencia);
    EXPECT_GE(wait.waited, 2s);
    EXPECT_LT(wait.waited, 2100ms);
    EXPECT_EQ(ReadFile(Host(log)), "antes\r\ntras la espera\r\n");
    EXPECT_EQ(ReadFile(Fatal()), "sin lugar\r\n");

    // The emergency file held as well: the line is in no file, and still
    // nothing raises.
    {
        platform::AppendFile fatalKeeper(support::kArchivoFatal);
        EXPECT_EQ(EscribeLineaDestino(log, u"perdida"), Destino::kNinguno);
    }
    EXPECT_EQ(ReadFile(Host(log)), "antes\r\ntras la espera\r\n");
    EXPECT_EQ(ReadFile(Fatal()), "sin lugar\r\n");
}

TEST_F(LogWriterTest, AFullDiskSendsTheLineToTheEmergencyFileAndTheNextIsTriedAfresh) {
    std::optional<std::u16string> disk = SmallDisk();
    if (!disk) SKIP_WHERE_IT_CANNOT_RUN("no small disk here");
    const std::u16string log = *disk + u"\\log.txt";
    ASSERT_TRUE(EscribeLinea(log, u"primera"));
    // Whole blocks until the disk takes no more.
    const fs::path filler = Host(*disk + u"\\relleno");
    {
        std::ofstream out(filler, std::ios::binary);
        const std::string block(4096, 'x');
        for (int i = 0; i < 1000 && out.write(block.data(), block.size()).flush(); ++i) {
        }
        ASSERT_FALSE(out.good()) << "the small disk never filled";
    }
    const std::string line(5000, 'l');

    EXPECT_EQ(EscribeLineaDestino(log, std::u16string(line.begin(), line.end())), Destino::kEmergencia);
    EXPECT_EQ(ReadFile(Fatal()), line + "\r\n");
    EXPECT_EQ(ReadFile(Host(log)).substr(0, 9), "primera\r\n");

    // The emergency file refused too: its error reaches the caller.
    ASSERT_TRUE(SetDosAttributes(Fatal(), true, false, false));
    try {
        EscribeLinea(log, u"sin salida");
        ADD_FAILURE() << "no error with the emergency file read-only";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "File access denied");
    }
    ASSERT_TRUE(SetDosAttributes(Fatal(), false, false, false));

    fs::remove(filler);
    fs::resize_file(Host(log), 0);
    EXPECT_TRUE(EscribeLinea(log, u"otra"));
    EXPECT_EQ(ReadFile(Host(log)), "otra\r\n");
    EXPECT_EQ(ReadFile(Fatal()), line + "\r\n");
}

TEST_F(LogWriterTest, EscribeLogNamesTheDailyFile) {
    struct Case {
        int year, month, day;
        std::u16string name;
    } cases[] = {{2018, 3, 5, u"ZeriDiradu180305.txt"}, {2009, 12, 31, u"ZeriDiradu091231.txt"},
                 {2100, 1, 1, u"ZeriDiradu000101.txt"}};
    platform::SetClock(&clock_);
    for (const Case& c : cases) {
        clock_.Set(c.year, c.month, c.day, 12, 0, 0);
        EXPECT_TRUE(EscribeLog(C(u"b\\ZeriDiradu"), u"l"));
        EXPECT_EQ(ReadFile(Host(C(u"b\\") + c.name)), "l\r\n") << Utf8(c.name);
    }
}
