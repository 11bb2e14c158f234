#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/prefix-posix.h"
#include "platform/unicode.h"
#include "tests/corrige_cfdi_test.h"
#include "tests/prefix_test-posix.h"
#include "tests/stamp_texts.h"

namespace fs = std::filesystem;

const char kUsageLine[] = "uso: corrige-cfdi [--prefijo CARPETA] [--recursivo] CARPETA_XML";

std::vector<std::u16string> WorldOptions() { return {u"--prefijo", *platform::DecodeUtf8(platform::PrefixPath())}; }

int RunProgram(const std::vector<std::u16string>& args, const fs::path& out, const fs::path& err) {
    std::vector<std::string> texts;
    for (const std::u16string& arg : args) texts.push_back(Utf8(arg));
    pid_t child = ::fork();
    if (child == 0) {
        std::freopen(out.c_str(), "w", stdout);
        std::freopen(err.c_str(), "w", stderr);
        std::vector<char*> argv{const_cast<char*>(CORRIGE_CFDI)};
        for (std::string& text : texts) argv.push_back(text.data());
        argv.push_back(nullptr);
        ::execv(CORRIGE_CFDI, argv.data());
        _exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CorrigeCfdiPrefixTest : public PrefixTest {
protected:
    Outcome Start(const std::vector<std::u16string>& args) { return Launch(args, Root()); }
    std::u16string PrefixArg() const { return *platform::DecodeUtf8(Prefix().string()); }
};

TEST_F(CorrigeCfdiPrefixTest, FoldersAreTakenAsTyped) {
    MapDrive('q', Root() / "q");
    WriteFile(Root() / "q" / "facturas" / "a.xml", ShortInvoice(kOpening));
    WriteFile(Root() / "q" / "facturas" / ".oculta.xml", ShortInvoice(kOpening));  // a dot-file is hidden here
    Outcome run = Start({u"--prefijo", PrefixArg(), u"Q:\\facturas"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "xsi:schemalocation Aplicado a Q:\\facturas\\a.xml\n"
              "Se verificaron o corrigieron 1 de 1 archivos de la carpeta Q:\\facturas\n");
    EXPECT_EQ(ReadFile(Root() / "q" / "facturas" / ".oculta.xml"), ShortInvoice(kOpening));

    // A Linux path is read on the current drive, which holds the whole tree.
    const fs::path linux = Root() / "lin";
    WriteFile(linux / "a.xml", ShortInvoice(kOpening + " " + kAttribute));
    run = Start({u"--prefijo", PrefixArg(), *platform::DecodeUtf8(linux.string())});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(SplitLines(run.out),
              std::vector<std::string>{"Se verificaron o corrigieron 1 de 1 archivos de la carpeta " + linux.string()});
}

TEST_F(CorrigeCfdiPrefixTest, AStoreWrittenByHandThatNobodyMayWrite) {
    MapDrive('d', Root() / "d");
    WriteFile(StorePath(),
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor\\tulvo]\r\n\"ModoReg\"=\"2\"\r\n"
              "\"DirBitacora\"=\"D:\\\\bitacora\"\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Velmor\\tulvo]\r\n\"ModoReg\"=\"2\"\r\n"
              "\"DirBitacora\"=\"D:\\\\bitacora\"\r\n");
    fs::permissions(StorePath(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string store = ReadFile(StorePath());
    WriteFile(DriveC() / "f" / "a.xml", ShortInvoice(kOpening + " " + kAttribute));

    Outcome run = Start({u"--prefijo", PrefixArg(), u"C:\\f"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(StorePath()), store);
    std::vector<std::string> logs;
    for (const auto& entry : fs::directory_iterator(Root() / "d" / "bitacora")) logs.push_back(ReadFile(entry.path()));
    EXPECT_EQ(logs, std::vector<std::string>{"Se verificaron o corrigieron 1 de 1 archivos de la carpeta C:\\f\r\n"});
}

TEST_F(CorrigeCfdiPrefixTest, APrefixOptionWithoutItsFolderOrWithoutAFolderToWorkOnIsWrongUsage) {
    for (const std::vector<std::u16string>& args :
         std::vector<std::vector<std::u16string>>{{}, {u"--prefijo"}, {u"C:\\f", u"--prefijo"}}) {
        Outcome run = Start(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with(std::string(kUsageLine) + "\n")) << run.err;
    }
}
