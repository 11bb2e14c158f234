#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/error.h"
#include "platform/textfile.h"
#include "platform/unicode.h"
#include "support/log_writer.h"
#include "tests/temp_prefix.h"

namespace fs = std::filesystem;
using support::CreaRuta;
using support::EscribeLinea;
using support::EscribeLog;

class LogWriterTest : public PrefixTest {
protected:
    std::string Fatal() const { return DriveC() + "/fatalerr.txt"; }
};

TEST(DigitosCeros, CutsToTheLastDigitsThenPads) {
    struct Case {
        int n, width;
        std::u16string text;
    } cases[] = {{2018, 2, u"18"}, {3, 2, u"03"}, {2009, 2, u"09"}, {2100, 2, u"00"}, {12, 4, u"0012"}, {7, 0, u""}};
    for (const Case& c : cases) EXPECT_EQ(support::DigitosCeros(c.n, c.width), c.text) << c.n;
}

TEST_F(LogWriterTest, CreaRutaMakesEveryMissingFolder) {
    MapDrive('d', Root() + "/d");
    WriteFile(DriveC() + "/archivo", "x");
    // On drive C, so that a path from the root of the current drive stays in the prefix.
    fs::current_path(DriveC());
    const std::string before = fs::current_path();
    struct Case {
        std::u16string path;
        bool result;
        std::vector<std::string> made, notMade;
    } cases[] = {
        {u"C:\\n1\\n2\\n3", true, {DriveC() + "/n1/n2/n3"}, {}},
        {u"D:\\a\\b\\", true, {Root() + "/d/a/b"}, {}},
        {u"", true, {}, {}},
        {u"\\\\server\\share\\new", false, {}, {DriveC() + "/server"}},
        {u"\\raiz", false, {}, {DriveC() + "/raiz"}},
        {u"C:\\x\\\\y", false, {DriveC() + "/x"}, {DriveC() + "/x/y"}},
        {u"Q:\\sin\\unidad", false, {}, {}},
        {u"C:\\archivo\\sub", false, {}, {DriveC() + "/archivo/sub"}},
        {u"C:\\p\\..\\q", true, {DriveC() + "/p", DriveC() + "/q"}, {}},
        {u"C:\\t\\\\", false, {DriveC() + "/t"}, {}},
    };
    // The second time every folder that could be made is there already.
    for (int time = 1; time <= 2; ++time) {
        for (const Case& c : cases) {
            EXPECT_EQ(CreaRuta(c.path), c.result) << platform::ToUtf8Lossy(c.path) << " time " << time;
            for (const std::string& folder : c.made) EXPECT_TRUE(fs::is_directory(folder)) << folder;
            for (const std::string& folder : c.notMade) EXPECT_FALSE(Exists(folder)) << folder;
            EXPECT_EQ(fs::current_path(), before);
        }
    }
}

TEST_F(LogWriterTest, EscribeLineaMakesTheFileAndAppendsInTheAnsiCodePage) {
    EXPECT_TRUE(EscribeLinea(u"C:\\l1\\l2\\l3\\log.txt", u"a\u00F1o \u20AC"));
    EXPECT_TRUE(EscribeLinea(u"C:\\l1\\l2\\l3\\log.txt", u"sin \u0101 mapa"));
    EXPECT_EQ(ReadFile(DriveC() + "/l1/l2/l3/log.txt"), "a\xF1o \x80\r\nsin ? mapa\r\n");
    EXPECT_FALSE(Exists(Fatal()));
}

TEST_F(LogWriterTest, AFileThatCannotBeOpenedRaisesAndIsNotEmptied) {
    WriteFile(DriveC() + "/fijo.txt", "antes\r\n");
    fs::permissions(DriveC() + "/fijo.txt", fs::perms::owner_read);
    WriteFile(DriveC() + "/bloque", "x");
    struct Case {
        std::u16string path;
        std::string message;
    } cases[] = {
        {u"C:\\fijo.txt", "File access denied"},
        {u"C:\\bloque\\log.txt", "I/O error 3"},
        {u"Q:\\log.txt", "I/O error 3"},
        {u"C:\\a?b.txt", "I/O error 123"},
    };
    for (const Case& c : cases) {
        try {
            EscribeLinea(c.path, u"linea");
            ADD_FAILURE() << "no error for " << platform::ToUtf8Lossy(c.path);
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(ReadFile(DriveC() + "/fijo.txt"), "antes\r\n");

    // A file another writer holds at this moment.
    platform::AppendFile holder(u"C:\\ocupado.txt");
    try {
        EscribeLinea(u"C:\\ocupado.txt", u"linea");
        ADD_FAILURE() << "no error for a held file";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "I/O error 32");
    }
    EXPECT_FALSE(Exists(Fatal()));
}

TEST_F(LogWriterTest, AFailedWriteGoesToTheEmergencyFileAndTheNextLineIsTriedAfresh) {
    const std::string log = DriveC() + "/log.txt";
    WriteFile(log, std::string(60, 'x'));
    auto nearTheLimit = [&] {
        // Only the log file is near the limit: the emergency file has room.
        rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        bool first = EscribeLinea(u"C:\\log.txt", u"una linea larga de veinte");
        fs::resize_file(log, 0);
        bool second = EscribeLinea(u"C:\\log.txt", u"otra");
        // With the emergency file full too, the line is lost without an error.
        fs::resize_file(log, 64);
        fs::resize_file(Fatal(), 64);
        bool third = EscribeLinea(u"C:\\log.txt", u"perdida");
        // An emergency file that cannot be opened: its error reaches the caller.
        fs::permissions(Fatal(), fs::perms::owner_read);
        bool raised = false;
        try {
            EscribeLinea(u"C:\\log.txt", u"sin salida");
        } catch (const platform::Error& e) {
            raised = std::string(e.what()) == "File access denied";
        }
        std::_Exit(!first && second && !third && raised ? 0 : 1);
    };
    EXPECT_EXIT(nearTheLimit(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(Fatal()).substr(0, 27), "una linea larga de veinte\r\n");
    EXPECT_EQ(ReadFile(log).substr(0, 6), "otra\r\n");
}

TEST_F(LogWriterTest, EscribeLogNamesTheDailyFile) {
    MapDrive('x', Root() + "/x");
    struct Case {
        int year, month, day;
        std::string name;
    } cases[] = {{2018, 3, 5, "ZeriDiradu180305.txt"}, {2009, 12, 31, "ZeriDiradu091231.txt"},
                 {2100, 1, 1, "ZeriDiradu000101.txt"}};
    platform::SetClock(&clock_);
    for (const Case& c : cases) {
        clock_.Set(c.year, c.month, c.day, 12, 0, 0);
        EXPECT_TRUE(EscribeLog(u"X:\\b\\ZeriDiradu", u"l"));
        EXPECT_EQ(ReadFile(Root() + "/x/b/" + c.name), "l\r\n") << c.name;
    }
}

TEST_F(LogWriterTest, TwoWritersAtOnceNeverTearALine) {
    const int kLines = 400;
    const std::string padding(300, 'p');
    pid_t children[2];
    for (int id = 0; id < 2; ++id) {
        children[id] = ::fork();
        ASSERT_GE(children[id], 0);
        if (children[id] == 0) {
            int written = 0, refused = 0;
            for (int n = 0; n < kLines; ++n) {
                std::string text = std::to_string(id) + " " + std::to_string(n) + " " + padding;
                try {
                    written += EscribeLinea(u"C:\\compartido.txt", std::u16string(text.begin(), text.end()));
                } catch (const platform::Error& e) {
                    refused += std::string(e.what()) == "I/O error 32";
                }
            }
            std::ofstream(Root() + "/result" + std::to_string(id)) << written << " " << refused;
            std::_Exit(0);
        }
    }
    for (pid_t child : children) ::waitpid(child, nullptr, 0);

    int expected[2];
    for (int id = 0; id < 2; ++id) {
        int written = 0, refused = 0;
        std::istringstream(ReadFile(Root() + "/result" + std::to_string(id))) >> written >> refused;
        EXPECT_EQ(written + refused, kLines);
        expected[id] = written;
    }
    std::istringstream log(ReadFile(DriveC() + "/compartido.txt"));
    int seen[2] = {0, 0};
    for (std::string line; std::getline(log, line);) {
        ASSERT_TRUE(line.size() > 2 && line.back() == '\r') << line;
        int id = -1, n = -1;
        std::istringstream(line) >> id >> n;
        ASSERT_TRUE(id == 0 || id == 1) << line;
        EXPECT_EQ(line, std::to_string(id) + " " + std::to_string(n) + " " + padding + "\r");
        ++seen[id];
    }
    EXPECT_EQ(seen[0], expected[0]);
    EXPECT_EQ(seen[1], expected[1]);
    EXPECT_FALSE(Exists(DriveC() + "/fatalerr.txt"));
}
