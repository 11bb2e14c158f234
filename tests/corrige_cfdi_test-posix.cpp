#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/error.h"
#include "platform/prefix-posix.h"
#include "platform/unicode.h"
#include "tests/corrige_cfdi_test.h"
#include "tests/prefix_test-posix.h"
#include "tests/stamp_texts.h"

namespace fs = std::filesystem;

const char kUsageLine[] = "uso: corrige-cfdi [--prefijo CARPETA] [--recursivo] [--simular] [--completo] [--seguir] CARPETA_XML";

std::vector<std::u16string> WorldOptions() { return {u"--prefijo", *platform::DecodeUtf8(platform::PrefixPath())}; }

namespace {

// Starts launcher (a program and its first arguments, or nothing) with the
// companion and args, standard output to fd out and error to the file err.
// An argument goes as the host bytes it stands for, as a shell passes a name.
pid_t Spawn(const std::vector<std::string>& launcher, const std::vector<std::u16string>& args, int out,
            const fs::path& err) {
    std::vector<std::string> texts = launcher;
    texts.push_back(CORRIGE_CFDI);
    for (const std::u16string& arg : args) texts.push_back(platform::HostBytes(arg));
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, STDOUT_FILENO);
        std::freopen(err.c_str(), "w", stderr);
        std::vector<char*> argv;
        for (std::string& text : texts) argv.push_back(text.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

int Wait(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunThrough(const std::vector<std::string>& launcher, const std::vector<std::u16string>& args, const fs::path& out,
               const fs::path& err) {
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    pid_t child = Spawn(launcher, args, fd, err);
    ::close(fd);
    return Wait(child);
}

}  // namespace

int RunProgram(const std::vector<std::u16string>& args, const fs::path& out, const fs::path& err) {
    return RunThrough({}, args, out, err);
}

int RunIntoClosedPipe(const std::vector<std::u16string>& args, std::size_t linesRead, const fs::path& err,
                      std::string& taken) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    // The smallest pipe: the program soon waits for the reader, who then goes.
    ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
    if (linesRead == 0) ::close(ends[0]);
    pid_t child = Spawn({}, args, ends[1], err);
    ::close(ends[1]);
    if (linesRead > 0) {
        // A byte at a time, so nothing past the last line wanted is taken.
        for (char c; linesRead > 0 && ::read(ends[0], &c, 1) == 1;) {
            taken += c;
            if (c == '\n') --linesRead;
        }
        ::close(ends[0]);
    }
    return Wait(child);
}

int RunHeldByItsOutput(const std::vector<std::u16string>& args, const std::function<void()>& meanwhile,
                       const fs::path& err, std::string& out) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
    pid_t child = Spawn({}, args, ends[1], err);
    ::close(ends[1]);
    // Nothing is taken before the first line is there.
    pollfd first{ends[0], POLLIN, 0};
    while (::poll(&first, 1, -1) < 0 && errno == EINTR) {
    }
    meanwhile();
    char chunk[4096];
    for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;) {
        out.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(ends[0]);
    return Wait(child);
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

TEST_F(CorrigeCfdiPrefixTest, APrefixOptionWithoutItsFolderIsWrongUsage) {
    for (const std::vector<std::u16string>& args : std::vector<std::vector<std::u16string>>{
             {u"--prefijo"}, {u"C:\\f", u"--prefijo"}, {u"--prefijo=", u"C:\\f"}}) {
        Outcome run = Start(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("falta el valor de una opcion\n" + std::string(kUsageLine) + "\n")) << run.err;
    }
}

// Root may read any folder; a folder only its owner may read is tried as
// another user.
TEST_F(CorrigeCfdiTest, AFolderThatMayNotBeReadIsAnError) {
    if (::geteuid() != 0 || !Exists("/usr/bin/setpriv")) SKIP_WHERE_IT_CANNOT_RUN("needs root and setpriv");
    WriteFile(Host(C(u"cerrada\\a.xml")), ShortInvoice(kOpening));
    // The user may enter and write the whole world but the one folder.
    for (const auto& entry : fs::recursive_directory_iterator(Root())) {
        if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::all);
    }
    fs::permissions(Root(), fs::perms::all);
    fs::permissions(Host(C(u"cerrada")), fs::perms::owner_all);

    const std::vector<std::string> nobody{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    Outcome run{RunThrough(nobody, InWorld({C(u"cerrada")}), Root() / "stdout", Root() / "stderr"), "", ""};
    run.out = ReadFile(Root() / "stdout");
    run.err = ReadFile(Root() / "stderr");
    EXPECT_EQ(run.status, 3);
    const std::string summary = Utf8(u"Se verificaron o corrigieron 0 de 0 archivos de la carpeta " + C(u"cerrada"));
    EXPECT_EQ(SplitLines(run.out), std::vector<std::string>{summary});
    EXPECT_EQ(SplitLines(run.err),
              std::vector<std::string>{Utf8(u"No se puede leer la carpeta " + C(u"cerrada") + u": " +
                                            platform::SystemErrorText(platform::kErrorAccessDenied))});
    EXPECT_EQ(LogFile(), summary + "\r\n");
    EXPECT_EQ(ReadFile(Host(C(u"cerrada\\a.xml"))), ShortInvoice(kOpening));
}

// Names Windows could not hold, the folder's given as the shell passes it,
// are repaired like any other; a line shows the names' own bytes, the log
// file "?" for what its code page lacks.
TEST_F(CorrigeCfdiTest, NamesThatAreNotUtf8OrHoldForbiddenCharactersAreRepairedAndShownAsTheyAre) {
    for (const char* name : {"a\xF1o.xml", "b:c.xml"}) WriteFile(DriveC() / "a\xF1o" / name, ShortInvoice(kOpening));
    Outcome run = Start({C(u"a\xDCF1o")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::vector<std::string> lines = SplitLines(run.out);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"Se verificaron o corrigieron 2 de 2 archivos de la carpeta C:\\a\xF1o",
                                               "xsi:schemalocation Aplicado a C:\\a\xF1o\\a\xF1o.xml",
                                               "xsi:schemalocation Aplicado a C:\\a\xF1o\\b:c.xml"}));
    std::vector<std::string> log = SplitLines(LogFile());
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"Se verificaron o corrigieron 2 de 2 archivos de la carpeta C:\\a?o",
                                             "xsi:schemalocation Aplicado a C:\\a?o\\a?o.xml",
                                             "xsi:schemalocation Aplicado a C:\\a?o\\b?c.xml"}));
    for (const char* name : {"a\xF1o.xml", "b:c.xml"}) {
        EXPECT_EQ(ReadFile(DriveC() / "a\xF1o" / name), ShortInvoice(kOpening + " " + kAttribute + " ")) << name;
    }
}

// A line feed or carriage return in a name, which Linux allows, is written
// out, so that the event stays one line on standard output and in the log.
TEST_F(CorrigeCfdiTest, ANameWithLineBreaksStaysOneLine) {
    const std::string name = "a\nb\r" + std::string(255 - 8, 'x') + ".xml";  // the longest name Linux takes
    WriteFile(DriveC() / "f" / name, ShortInvoice(kOpening));
    Outcome run = Start({C(u"f")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string shown = "C:\\f\\a<U+000A>b<U+000D>" + std::string(255 - 8, 'x') + ".xml";
    const std::vector<std::string> lines{"xsi:schemalocation Aplicado a " + shown,
                                         "Se verificaron o corrigieron 1 de 1 archivos de la carpeta C:\\f"};
    EXPECT_EQ(SplitLines(run.out), lines);
    EXPECT_EQ(SplitLines(LogFile()), lines);
    EXPECT_EQ(ReadFile(DriveC() / "f" / name), ShortInvoice(kOpening + " " + kAttribute + " "));
}
