#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/filesystem.h"
#include "platform/handle-win32.h"
#include "tests/scratch.h"

class FileSystemWin32Test : public ScratchTest {};

// Only the attribute hides on Windows (Wine needs ShowDotFiles for that, which
// the run sets).
TEST_F(FileSystemWin32Test, ADotFileIsNotHidden) {
    WriteFile(DriveC() / ".factura.xml", "x");

    auto entries = platform::FindFiles(C(u"*.xml"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, u".factura.xml");
    EXPECT_FALSE(entries[0].attributes.hidden);
}

// Windows refuses a path of MAX_PATH characters and more unless it is in the
// long form, which takes each character as it is: the full path is made first.
TEST(SystemPath, ALongPathTakesTheLongFormOfItsFullPath) {
    const std::wstring piece(60, L'p');
    const std::wstring deep = piece + L"\\" + piece + L"\\" + piece + L"\\" + piece + L"\\a.xml";
    std::wstring current(MAX_PATH * 4, L'\0');
    current.resize(::GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data()));
    if (!current.ends_with(L'\\')) current += L'\\';
    const std::wstring shortest(platform::kLongPath - 3, L'n');  // "C:\" and these make the shortest long path
    const struct {
        std::wstring given;
        std::wstring expected;
    } cases[] = {
        {L"C:\\" + deep, L"\\\\?\\C:\\" + deep},
        {L"\\\\servidor\\facturas\\" + deep, L"\\\\?\\UNC\\servidor\\facturas\\" + deep},
        {L"C:/" + piece + L"/" + piece + L"/" + piece + L"/" + piece + L"/a.xml", L"\\\\?\\C:\\" + deep},
        {L"C:\\otra\\.\\..\\" + deep, L"\\\\?\\C:\\" + deep},
        {L"C:\\" + piece + L"\\x\\..\\" + piece + L"\\.\\" + piece + L"\\" + piece + L"\\a.xml", L"\\\\?\\C:\\" + deep},
        {deep, L"\\\\?\\" + current + deep},
        {L"C:\\" + shortest, L"\\\\?\\C:\\" + shortest},
        // Short paths mean what they always meant, relative ones included.
        {L"C:\\" + shortest.substr(1), L"C:\\" + shortest.substr(1)},
        {L"C:/f/./a.xml", L"C:/f/./a.xml"},
        {L"f\\a.xml", L"f\\a.xml"},
        {L"\\\\servidor\\facturas\\a.xml", L"\\\\servidor\\facturas\\a.xml"},
        // Already the long form, or a device's: as it is.
        {L"\\\\?\\C:\\" + deep, L"\\\\?\\C:\\" + deep},
        {L"\\\\?\\C:\\x\\..\\a.xml", L"\\\\?\\C:\\x\\..\\a.xml"},
        {L"\\\\.\\pipe\\" + deep, L"\\\\.\\pipe\\" + deep},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::SystemPath(c.given), c.expected) << c.given.size();
}
