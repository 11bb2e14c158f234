#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "platform/unicode.h"
#include "platform/windows1252.h"
#include "tests/corrige_cfdi_test.h"
#include "tests/stamp_texts.h"

namespace fs = std::filesystem;

const char kUsageLine[] = "uso: corrige-cfdi [--recursivo] CARPETA_XML";

std::vector<std::u16string> WorldOptions() { return {}; }

namespace {

// A cross build run under Wine names the program by its Linux path, which
// Wine shows as drive Z:.
std::wstring ProgramPath() {
    std::u8string path(reinterpret_cast<const char8_t*>(CORRIGE_CFDI));
    if (path.starts_with(u8'/')) path = u8"Z:" + path;
    return fs::path(path).make_preferred().wstring();
}

// One argument as the program's command-line splitting reads it back.
std::wstring Quoted(std::wstring_view arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) return std::wstring(arg);
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

HANDLE Inheritable(const wchar_t* path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int RunProgram(const std::vector<std::u16string>& args, const fs::path& out, const fs::path& err) {
    const std::wstring program = ProgramPath();
    std::wstring commandLine = Quoted(program);
    for (const std::u16string& arg : args) commandLine += L" " + Quoted(std::wstring(arg.begin(), arg.end()));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = Inheritable(out.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = Inheritable(err.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process{};
    DWORD status = DWORD(-1);
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                         &process)) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        ::GetExitCodeProcess(process.hProcess, &status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    } else {
        ADD_FAILURE() << "CreateProcessW failed with " << ::GetLastError();
    }
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
    return static_cast<int>(status);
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
    EXPECT_EQ(sorted, (std::vector<std::string>{
                          Utf8(u"No tiene TFD " + folder + u"\\c.xml"),
                          Utf8(u"xsi:schemalocation Aplicado a " + folder + u"\\a.xml"),
                          Utf8(u"Se verificaron o corrigieron 2 de 3 archivos de la carpeta " + folder),
                      }));
    // Each line ends as Windows ends lines; the log has them in the ANSI code page.
    std::string out, log;
    for (const std::string& line : lines) {
        out += line + "\r\n";
        log += platform::Encode1252(*platform::DecodeUtf8(line)) + "\r\n";
    }
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(LogFile(), log);

    EXPECT_EQ(ReadFile(Host(folder + u"\\a.xml")), Invoice(kOpening + " " + kAttribute + " " + kUuid));
    EXPECT_EQ(WriteTimeOf(Host(folder + u"\\a.xml")), Utc(2018, 3, 5, 10, 15, 36));
    EXPECT_EQ(ReadFile(Host(folder + u"\\b.xml")), Invoice(kOpening + " " + kAttribute + kUuid));
    EXPECT_EQ(ReadFile(Host(folder + u"\\c.xml")), Invoice(""));
}

TEST_F(CorrigeCfdiTest, AnInvoiceLastWrittenBefore1980EndsTheRunWithItsError) {
    WriteFile(Host(C(u"viejo\\a.xml")), Invoice(kOpening + kUuid));
    const HostTime written = Utc(1979, 6, 1, 12, 0, 0);
    ASSERT_TRUE(SetTimes(Host(C(u"viejo\\a.xml")), written, written));
    Outcome run = Start({C(u"viejo")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(SplitLines(run.err), std::vector<std::string>{"Error ProcesaArchs: Invalid argument to date encode"});
    EXPECT_EQ(ReadFile(Host(C(u"viejo\\a.xml"))), Invoice(kOpening + kUuid));
}

TEST_F(CorrigeCfdiTest, ThePrefixOptionIsWrongUsageHere) {
    fs::create_directories(DriveC() / "f");
    const std::u16string prefix = Root().u16string();
    for (const std::vector<std::u16string>& args :
         std::vector<std::vector<std::u16string>>{{u"--prefijo", prefix, C(u"f")}, {u"--prefijo=" + prefix, C(u"f")}}) {
        Outcome run = Start(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        std::vector<std::string> lines = SplitLines(run.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), kUsageLine);
        EXPECT_EQ(run.err.find("--prefijo"), std::string::npos) << run.err;
    }
}
