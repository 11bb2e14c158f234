/*
 * Starts corrige-cfdi as a child process for the shared tests, and adds tests of what holds on
 * Windows only: line ends, the ANSI log, a refused option and the version resource. Three runners
 * send its output to files or through a pipe and end in Wait, which gives the exit status. In the
 * two pipe runners the parent's write end has to close right after the spawn, since a pipe reports
 * its end only when no write handle is left.
 */
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/unicode.h"
#include "platform/windows1252.h"
#include "tests/companion-win32.h"
#include "tests/corrige_cfdi_test.h"
#include "tests/stamp_texts.h"

namespace fs = std::filesystem;

const char kUsageLine[] = "uso: corrige-cfdi [--recursivo] [--simular] [--completo] [--seguir] CARPETA_XML";

std::vector<std::u16string> WorldOptions() { return {}; }

namespace {

using companion_win32::Inheritable;
using companion_win32::Spawn;

// Waits for a process that Spawn started: its exit status.
int Wait(HANDLE process) {
    // With nothing to wait for the status is -1, which no test expects, so a program that did not
    // start fails the status check.
    if (!process) return -1;
    DWORD status = DWORD(-1);
    ::WaitForSingleObject(process, INFINITE);
    ::GetExitCodeProcess(process, &status);
    ::CloseHandle(process);
    return static_cast<int>(status);
}

}  // namespace

int RunProgram(const std::vector<std::u16string>& args, const fs::path& out, const fs::path& err) {
    HANDLE outFile = Inheritable(out.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE errFile = Inheritable(err.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    int status = Wait(Spawn(args, outFile, errFile));
    // The parent's own handles go only after the program has ended. One that could not be opened
    // is INVALID_HANDLE_VALUE and is passed over.
    for (HANDLE handle : {outFile, errFile}) {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
    return status;
}

int RunHeldByItsOutput(const std::vector<std::u16string>& args, const std::function<void()>& meanwhile,
                       const fs::path& err, std::string& out) {
    // Both ends start out inheritable; the read end then loses the flag, so the program gets only
    // the end it writes to.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE reader = nullptr, writer = nullptr;
    if (!::CreatePipe(&reader, &writer, &inherit, 4096)) return -1;
    ::SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
    HANDLE errFile = Inheritable(err.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE process = Spawn(args, writer, errFile);
    ::CloseHandle(writer);
    // Nothing is taken before the first line is there; an anonymous pipe
    // cannot be waited on, so it is looked at until then.
    for (DWORD ready = 0; ::PeekNamedPipe(reader, nullptr, 0, nullptr, &ready, nullptr) && ready == 0;) ::Sleep(1);
    // The program has written by now, or has ended without a line, which makes the peek fail. If
    // it has more to say than the pipe holds, it is still running, stuck in a write.
    meanwhile();
    char chunk[4096];
    // The pipe is emptied before the wait: a program blocked on a full pipe would never exit.
    // ReadFile fails once the last write end is closed, which ends the loop.
    for (DWORD got = 0; ::ReadFile(reader, chunk, sizeof chunk, &got, nullptr) && got > 0;) out.append(chunk, got);
    ::CloseHandle(reader);
    int status = Wait(process);
    if (errFile != INVALID_HANDLE_VALUE) ::CloseHandle(errFile);
    return status;
}

int RunIntoClosedPipe(const std::vector<std::u16string>& args, std::size_t linesRead, const fs::path& err,
                      std::string& taken) {
    // The read end must not be inherited here: a copy in the program would keep the pipe whole
    // after the reader is closed, and its writes would block instead of failing.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE reader = nullptr, writer = nullptr;
    // The smallest pipe: the program soon waits for the reader, who then goes.
    if (!::CreatePipe(&reader, &writer, &inherit, 4096)) return -1;
    ::SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
    // With no line wanted the reader goes before the program starts, so its very first write
    // fails.
    if (linesRead == 0) ::CloseHandle(reader);
    HANDLE errFile = Inheritable(err.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE process = Spawn(args, writer, errFile);
    ::CloseHandle(writer);
    if (linesRead > 0) {
        // A byte at a time, so nothing past the last line wanted is taken.
        DWORD read = 0;
        // linesRead counts down at each line feed: with 1, the loop stops right after the first
        // one, before another read.
        for (char c; linesRead > 0 && ::ReadFile(reader, &c, 1, &read, nullptr) && read == 1;) {
            taken += c;
            if (c == '\n') --linesRead;
        }
        ::CloseHandle(reader);
    }
    int status = Wait(process);
    if (errFile != INVALID_HANDLE_VALUE) ::CloseHandle(errFile);
    return status;
}

TEST_F(CorrigeCfdiTest, AnAccentedFolderItsLinesInUtf8ItsLogInTheAnsiCodePageAndTheTimePutBack) {
    const std::u16string folder = C(u"a\u00f1o 2018\\mes");  // and a blank to quote
    WriteFile(Host(folder + u"\\a.xml"), Invoice(kOpening + kUuid));
    WriteFile(Host(folder + u"\\b.xml"), Invoice(kOpening + " " + kAttribute + kUuid));
    WriteFile(Host(folder + u"\\c.xml"), Invoice(""));
    const HostTime written = Utc(2018, 3, 5, 10, 15, 37, 2500000);
    ASSERT_TRUE(SetTimes(Host(folder + u"\\a.xml"), written, written));

    Outcome run = Start({folder});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = SplitLines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    std::vector<std::string> sorted = lines;
    std::sort(sorted.begin(), sorted.end() - 1);  // the walker's order is the folder's
    // b.xml already has the attribute, so it has no line but counts as one of the 2 of 3.
    EXPECT_EQ(sorted, (std::vector<std::string>{
                          Utf8(u"No tiene TFD " + folder + u"\\c.xml"),
                          Utf8(u"xsi:schemalocation Aplicado a " + folder + u"\\a.xml"),
                          Utf8(u"Se verificaron o corrigieron 2 de 3 archivos de la carpeta " + folder),
                      }));
    // Each line ends as Windows ends lines; the log has them in the ANSI code page.
    std::string out, log;
    // Built from the lines as they came, not the sorted ones, so the log must also keep the order
    // of the output.
    for (const std::string& line : lines) {
        out += line + "\r\n";
        log += platform::Encode1252(*platform::DecodeUtf8(line)) + "\r\n";
    }
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(LogFile(), log);

    EXPECT_EQ(ReadFile(Host(folder + u"\\a.xml")), Invoice(kOpening + " " + kAttribute + " " + kUuid));
    // Second 37 and its fraction come back as an even 36, as in DOS times, which count seconds in
    // twos.
    EXPECT_EQ(WriteTimeOf(Host(folder + u"\\a.xml")), Utc(2018, 3, 5, 10, 15, 36));
    EXPECT_EQ(ReadFile(Host(folder + u"\\b.xml")), Invoice(kOpening + " " + kAttribute + kUuid));
    EXPECT_EQ(ReadFile(Host(folder + u"\\c.xml")), Invoice(""));
}

TEST_F(CorrigeCfdiTest, ThePrefixOptionIsWrongUsageHere) {
    fs::create_directories(DriveC() / "f");
    const std::u16string prefix = Root().u16string();
    // The value is given once as the next argument and once after an equals sign. The message
    // repeats the first argument whole, so the second case shows the prefix too.
    for (const std::vector<std::u16string>& args :
         std::vector<std::vector<std::u16string>>{{u"--prefijo", prefix, C(u"f")}, {u"--prefijo=" + prefix, C(u"f")}}) {
        Outcome run = Start(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        std::vector<std::string> lines = SplitLines(run.err);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], Utf8(u"opcion desconocida: " + args[0]));
        EXPECT_EQ(lines[1], kUsageLine);
        // The usage has no word of it.
        EXPECT_EQ(run.err.find("--prefijo", lines[0].size()), std::string::npos) << run.err;
    }
}

// What Explorer's properties and an inventory tool read of the program.
TEST(CorrigeCfdiFile, CarriesItsVersion) {
    const std::wstring program = fs::path(CORRIGE_CFDI).wstring();
    DWORD ignored = 0;
    std::vector<char> info(::GetFileVersionInfoSizeW(program.c_str(), &ignored));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(::GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    // A missing value gives an empty string, which fails the comparison. The length counts the
    // closing null, hence the minus one.
    auto value = [&](const wchar_t* name) {
        void* text = nullptr;
        UINT length = 0;
        std::wstring path = std::wstring(L"\\StringFileInfo\\080A04B0\\") + name;
        if (!::VerQueryValueW(info.data(), path.c_str(), &text, &length) || length == 0) return std::string();
        return Utf8(std::u16string(static_cast<const char16_t*>(text), length - 1));
    };
    EXPECT_EQ(value(L"ProductVersion"), DZ_VERSION);
    EXPECT_EQ(value(L"OriginalFilename"), "corrige-cfdi.exe");
    EXPECT_EQ(value(L"CompanyName"), "Velmor");
}
