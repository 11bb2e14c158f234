#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/activity_log.h"
#include "app/correccion_tfd.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/folder.h"
#include "support/folder_walker.h"
#include "tests/scratch.h"
#include "tests/walk_notes.h"

using Paths = std::vector<std::u16string>;

namespace {

// The path through the Unix side of Wine that leads to folder; empty elsewhere.
std::wstring UnixPath(const std::u16string& folder) {
    using UnixFileName = char*(CDECL*)(LPCWSTR);
    auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixFileName) return {};
    char* unixFolder = unixFileName(std::wstring(folder.begin(), folder.end()).c_str());
    if (!unixFolder) return {};
    std::wstring path = L"\\\\?\\unix";
    for (const char* c = unixFolder; *c; ++c) path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    ::HeapFree(::GetProcessHeap(), 0, unixFolder);
    return path;
}

// Makes a file whose name Windows forbids, through the Unix side of Wine, and
// gives the path it can be removed by; empty elsewhere (on Windows no such
// name can be made).
std::wstring MakeUnixFile(const std::u16string& folder, const std::u16string& name) {
    std::wstring path = UnixPath(folder);
    if (path.empty()) return {};
    path += L"\\" + std::wstring(name.begin(), name.end());
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    ::CloseHandle(file);
    return path;
}

}  // namespace

class FolderWalkerWin32Test : public ScratchTest {};

// Wine lists a Unix name as it is, and such a name opens nothing.
TEST_F(FolderWalkerWin32Test, AFileWhoseNameWindowsForbidsIsReportedAndNotDone) {
    WriteFile(DriveC() / "mes" / "a.xml", "x");
    const std::wstring unixPath = MakeUnixFile(C(u"mes"), u"q?x.xml");
    if (unixPath.empty()) SKIP_WHERE_IT_CANNOT_RUN("not under Wine");

    auto entries = platform::FindFiles(C(u"mes\\*.xml"));
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& entry : entries) EXPECT_EQ(entry.unreachable, entry.name == u"q?x.xml");

    int countTrue = 0, countFalse = 0;
    Paths checked, reported;
    WalkNotes notes;
    notes.unreachable = [&](const std::u16string& path) { reported.push_back(path); };
    std::size_t listed = 0, counted = 0;
    notes.listed = [&](const std::u16string&, std::size_t files) { listed = files; };
    notes.counted = [&](const std::u16string&) { ++counted; };
    support::ProcesaArchs(
        C(u"mes"), u"*.xml", countTrue,
        [&](const std::u16string& path) {
            checked.push_back(path);
            return true;
        },
        countFalse, false, notes);
    EXPECT_EQ(checked, (Paths{C(u"mes\\a.xml")}));
    EXPECT_EQ(reported, (Paths{C(u"mes\\q?x.xml")}));
    EXPECT_EQ(countTrue, 1);
    EXPECT_EQ(countFalse, 1);
    EXPECT_EQ(listed, 2u);  // the one it cannot reach is counted, so it is progress too
    EXPECT_EQ(counted, 2u);

    // The correction command says so in its log, and counts it.
    app::ActivityLog log;
    app::CorreccionTfd correccion(log);
    app::Lote lote(log, false);
    app::CorrigeCarpeta(correccion, lote, C(u"mes"));
    Paths lines(log.Lines().begin(), log.Lines().end());
    std::sort(lines.begin(), lines.end() - 1);
    EXPECT_EQ(lines, (Paths{u"No se puede abrir " + C(u"mes\\q?x.xml"), u"No tiene TFD " + C(u"mes\\a.xml"),
                            u"Se verificaron o corrigieron 0 de 2 archivos de la carpeta " + C(u"mes")}));
    EXPECT_TRUE(::DeleteFileW(unixPath.c_str()));
}

// Two paths to one folder: the walker would walk it once.
TEST_F(FolderWalkerWin32Test, TheUnixPathOfAFolderHasTheFoldersIdentity) {
    WriteFile(DriveC() / "mes" / "a.xml", "x");
    const std::wstring unixPath = UnixPath(C(u"mes"));
    if (unixPath.empty()) SKIP_WHERE_IT_CANNOT_RUN("not under Wine");

    const std::optional<platform::FolderIdentity> folder = platform::IdentityOf(C(u"mes"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(platform::IdentityOf(std::u16string(unixPath.begin(), unixPath.end())), folder);
}

// A listed name that opens a device (NUL) is no empty file, whether it was
// read ahead or at its turn.
TEST_F(FolderWalkerWin32Test, ANameThatOpensADeviceIsRefusedAsNoFile) {
    for (int i = 0; i < 40; ++i) WriteFile(DriveC() / "mes" / ("a" + std::to_string(i) + ".xml"), "x");
    const std::wstring device = MakeUnixFile(C(u"mes"), u"nul.xml");
    if (device.empty()) SKIP_WHERE_IT_CANNOT_RUN("not under Wine");
    const PacedClock quick{std::chrono::milliseconds(0)}, slow{std::chrono::milliseconds(100)};
    for (const PacedClock* pace : {&quick, &slow}) {
        SCOPED_TRACE(pace == &slow ? "reads come slowly" : "reads come quickly");
        platform::SetClock(pace);
        std::vector<std::pair<std::u16string, unsigned>> refused;
        int done = 0;
        int notDone = 0;
        support::ProcesaArchs(
            C(u"mes"), u"*.xml", done,
            [&](const std::u16string& path, support::FileAtTurn& file) {
                const platform::FileRead read = file.Read();
                if (!read.error) return read.bytes == "x";
                try {
                    std::rethrow_exception(read.error);
                } catch (const platform::Error& error) {
                    refused.emplace_back(path, error.code());
                }
                return false;
            },
            notDone, false);
        std::sort(refused.begin(), refused.end());
        const std::vector<std::pair<std::u16string, unsigned>> expected{{C(u"mes\\nul.xml"), 5}};
        EXPECT_EQ(refused, expected);
        EXPECT_EQ(done, 40);
    }
    // By its Unix name, or the scratch folder's removal would open the device.
    EXPECT_TRUE(::DeleteFileW(device.c_str()));
}
