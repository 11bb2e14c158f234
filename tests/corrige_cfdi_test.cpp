#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/stamp_texts.h"
#include "tests/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

// Just enough around a stamp for the companion.
std::string ShortInvoice(const std::string& stamp) {
    return "<cfdi:Comprobante>" + stamp + " UUID=\"x\"/></cfdi:Comprobante>\r\n";
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Outcome {
    int status;
    std::string out, err;
};

}  // namespace

class CorrigeCfdiTest : public PrefixTest {
protected:
    Outcome Start(std::vector<std::string> args) {
        const std::string out = Root() + "/stdout", err = Root() + "/stderr";
        pid_t child = ::fork();
        if (child == 0) {
            std::freopen(out.c_str(), "w", stdout);
            std::freopen(err.c_str(), "w", stderr);
            std::vector<char*> argv{const_cast<char*>(CORRIGE_CFDI)};
            for (std::string& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(CORRIGE_CFDI, argv.data());
            _exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
    }

    std::string LogFile() const {
        for (const auto& entry : fs::directory_iterator(DriveC() + "/inetpub/wwwroot/rudodoro/bitacora")) {
            if (entry.path().filename().string().starts_with("ZeriDiradu")) return ReadFile(entry.path());
        }
        return "";
    }
};

TEST_F(CorrigeCfdiTest, AMixedFolderItsLinesAndItsLogFile) {
    const std::string folder = DriveC() + "/f";
    WriteFile(folder + "/a.xml", ShortInvoice(kOpening));
    WriteFile(folder + "/b.XML", ShortInvoice(kOpening + " " + kAttribute));
    WriteFile(folder + "/\xE6\x97\xA5.xml", ShortInvoice("<otro"));  // outside the ANSI code page
    WriteFile(folder + "/.oculta.xml", ShortInvoice(kOpening));
    WriteFile(folder + "/sub/e.xml", ShortInvoice(kOpening));

    Outcome run = Start({"--prefijo", Prefix(), "C:\\f"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::vector<std::string> lines = SplitLines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    std::sort(lines.begin(), lines.end() - 1);
    EXPECT_EQ(lines[0], "No tiene TFD C:\\f\\\xE6\x97\xA5.xml");
    EXPECT_EQ(lines[1], "xsi:schemalocation Aplicado a C:\\f\\a.xml");
    EXPECT_EQ(lines[2], "Se verificaron o corrigieron 2 de 3 archivos de la carpeta C:\\f");
    EXPECT_EQ(ReadFile(folder + "/a.xml"), ShortInvoice(kOpening + " " + kAttribute + " "));
    EXPECT_EQ(ReadFile(folder + "/sub/e.xml"), ShortInvoice(kOpening));
    EXPECT_EQ(ReadFile(folder + "/.oculta.xml"), ShortInvoice(kOpening));

    // The log file has the same lines in the ANSI code page.
    std::string log = LogFile();
    EXPECT_NE(log.find("No tiene TFD C:\\f\\?.xml\r\n"), std::string::npos);
    EXPECT_NE(log.find("Se verificaron o corrigieron 2 de 3 archivos de la carpeta C:\\f\r\n"), std::string::npos);

    run = Start({"--recursivo", "--prefijo", Prefix(), "C:\\f"});
    EXPECT_EQ(run.status, 0);
    lines = SplitLines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "xsi:schemalocation Aplicado a C:\\f\\sub\\e.xml");
    EXPECT_EQ(lines.back(), "Se verificaron o corrigieron 3 de 4 archivos de la carpeta C:\\f");
}

TEST_F(CorrigeCfdiTest, FoldersAreTakenAsTyped) {
    MapDrive('q', Root() + "/q");
    WriteFile(Root() + "/q/facturas/a.xml", ShortInvoice(kOpening));
    Outcome run = Start({"--prefijo", Prefix(), "Q:\\facturas"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(SplitLines(run.out), (std::vector<std::string>{
                                       "xsi:schemalocation Aplicado a Q:\\facturas\\a.xml",
                                       "Se verificaron o corrigieron 1 de 1 archivos de la carpeta Q:\\facturas"}));

    // A Linux path is read on the current drive, which holds the whole tree.
    const std::string linux = Root() + "/lin";
    WriteFile(linux + "/a.xml", ShortInvoice(kOpening + " " + kAttribute));
    run = Start({"--prefijo", Prefix(), linux});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(SplitLines(run.out),
              std::vector<std::string>{"Se verificaron o corrigieron 1 de 1 archivos de la carpeta " + linux});
}

TEST_F(CorrigeCfdiTest, AStoreWrittenByHandThatNobodyMayWrite) {
    MapDrive('d', Root() + "/d");
    WriteFile(StorePath(),
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor\\tulvo]\r\n\"ModoReg\"=\"2\"\r\n"
              "\"DirBitacora\"=\"D:\\\\bitacora\"\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Velmor\\tulvo]\r\n\"ModoReg\"=\"2\"\r\n"
              "\"DirBitacora\"=\"D:\\\\bitacora\"\r\n");
    fs::permissions(StorePath(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string store = ReadFile(StorePath());
    WriteFile(DriveC() + "/f/a.xml", ShortInvoice(kOpening + " " + kAttribute));

    Outcome run = Start({"--prefijo", Prefix(), "C:\\f"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(StorePath()), store);
    std::vector<std::string> logs;
    for (const auto& entry : fs::directory_iterator(Root() + "/d/bitacora")) logs.push_back(ReadFile(entry.path()));
    EXPECT_EQ(logs, std::vector<std::string>{"Se verificaron o corrigieron 1 de 1 archivos de la carpeta C:\\f\r\n"});
}

TEST_F(CorrigeCfdiTest, ADiskThatFillsEndsTheBatchAndLeavesTheInvoiceWhole) {
    ScopedTmpfs disk(Root() + "/e", 64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    MapDrive('e', Root() + "/e");
    const std::string invoice = ShortInvoice(kOpening + std::string(30000, ' '));
    WriteFile(Root() + "/e/mes/a.xml", invoice);
    WriteFile(Root() + "/e/relleno", std::string(30000, 'x'));

    Outcome run = Start({"--prefijo", Prefix(), "E:\\mes"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "xsi:schemalocation Aplicado a E:\\mes\\a.xml\n");
    EXPECT_EQ(run.err, "Error ProcesaArchs: Stream write error\n");
    EXPECT_EQ(ReadFile(Root() + "/e/mes/a.xml"), invoice);
    EXPECT_EQ(std::distance(fs::directory_iterator(Root() + "/e/mes"), fs::directory_iterator()), 1);
}

TEST_F(CorrigeCfdiTest, ExitStatus) {
    WriteFile(DriveC() + "/mal/a.xml", "\xEF\xBB\xBF" + ShortInvoice(kOpening + "\xFF"));
    Outcome run = Start({"--prefijo", Prefix(), "C:\\mal"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "Error ProcesaArchs: No mapping for the Unicode character exists in the target multi-byte code page\n");

    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {}, {"--prefijo"}, {"--otra", "C:\\f"}, {"C:\\f", "C:\\g"}, {"--prefijo", Prefix()}}) {
        run = Start(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("uso: corrige-cfdi [--prefijo CARPETA] [--recursivo] CARPETA_XML\n"));
    }
}
