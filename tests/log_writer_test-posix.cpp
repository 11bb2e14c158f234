#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/error.h"
#include "support/log_writer.h"
#include "tests/log_writer_test.h"
#include "tests/scratch.h"

namespace fs = std::filesystem;
using support::Destino;
using support::EscribeLinea;
using support::EscribeLineaDestino;

// Root could write it; Windows would not let anyone.
TEST_F(LogWriterTest, AFileWithoutWriteBitsIsRefusedAndNotEmptied) {
    const std::u16string fixed = C(u"fijo.txt");
    WriteFile(Host(fixed), "antes\r\n");
    fs::permissions(Host(fixed), fs::perms::owner_read);
    try {
        EscribeLinea(fixed, u"linea");
        ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "File access denied");
    }
    EXPECT_EQ(ReadFile(Host(fixed)), "antes\r\n");
    EXPECT_FALSE(Exists(Fatal()));
}

TEST_F(LogWriterTest, AFailedWriteGoesToTheEmergencyFileAndTheNextLineIsTriedAfresh) {
    const std::u16string logPath = C(u"log.txt");
    const fs::path log = Host(logPath);
    WriteFile(log, std::string(60, 'x'));
    auto nearTheLimit = [&] {
        // Only the log file is near the limit: the emergency file has room.
        rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        bool first = EscribeLineaDestino(logPath, u"una linea larga de veinte") == Destino::kEmergencia;
        fs::resize_file(log, 0);
        bool second = EscribeLineaDestino(logPath, u"otra") == Destino::kArchivo;
        // With the emergency file full too, the line is lost without an error,
        // and the caller knows it is in no file.
        fs::resize_file(log, 64);
        fs::resize_file(Fatal(), 64);
        bool third = EscribeLineaDestino(logPath, u"perdida") == Destino::kNinguno;
        // An emergency file that cannot be opened: its error reaches the caller.
        fs::permissions(Fatal(), fs::perms::owner_read);
        bool raised = false;
        try {
            EscribeLinea(logPath, u"sin salida");
        } catch (const platform::Error& e) {
            raised = std::string(e.what()) == "File access denied";
        }
        std::_Exit(first && second && third && raised ? 0 : 1);
    };
    EXPECT_EXIT(nearTheLimit(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(Fatal()).substr(0, 27), "una linea larga de veinte\r\n");
    EXPECT_EQ(ReadFile(log).substr(0, 6), "otra\r\n");
}

TEST_F(LogWriterTest, TwoWritersAtOnceNeverTearALine) {
    const int kLines = 400;
    const std::string padding(300, 'p');
    const std::u16string shared = C(u"compartido.txt");
    pid_t children[2];
    for (int id = 0; id < 2; ++id) {
        children[id] = ::fork();
        ASSERT_GE(children[id], 0);
        if (children[id] == 0) {
            int written = 0, raised = 0;
            for (int n = 0; n < kLines; ++n) {
                std::string text = std::to_string(id) + " " + std::to_string(n) + " " + padding;
                try {
                    written += EscribeLinea(shared, std::u16string(text.begin(), text.end()));
                } catch (const platform::Error&) {
                    ++raised;
                }
            }
            std::ofstream(Root() / ("result" + std::to_string(id))) << written << " " << raised;
            std::_Exit(0);
        }
    }
    for (pid_t child : children) ::waitpid(child, nullptr, 0);

    // Each waits out the other's line: every line is written, none raises.
    for (int id = 0; id < 2; ++id) {
        int written = 0, raised = -1;
        std::istringstream(ReadFile(Root() / ("result" + std::to_string(id)))) >> written >> raised;
        EXPECT_EQ(written, kLines) << id;
        EXPECT_EQ(raised, 0) << id;
    }
    std::istringstream log(ReadFile(Host(shared)));
    int seen[2] = {0, 0};
    for (std::string line; std::getline(log, line);) {
        ASSERT_TRUE(line.size() > 2 && line.back() == '\r') << line;
        int id = -1, n = -1;
        std::istringstream(line) >> id >> n;
        ASSERT_TRUE(id == 0 || id == 1) << line;
        EXPECT_EQ(line, std::to_string(id) + " " + std::to_string(n) + " " + padding + "\r");
        ++seen[id];
    }
    EXPECT_EQ(seen[0], kLines);
    EXPECT_EQ(seen[1], kLines);
    EXPECT_FALSE(Exists(Fatal()));
}
