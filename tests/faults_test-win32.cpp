/*
 * Gives the shared fault tests their Windows side and adds a test of the log folder setting taken
 * out of the registry. A Companion is the program run as a child process, with its output sent to
 * files through inherited handles; the tests wait for it or end it. Files are made unreadable by
 * opening them without sharing, so no change of user is needed. Settings are cleared by deleting
 * their keys in both the 64-bit and the 32-bit view of the registry.
 */
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/filesystem.h"
#include "support/registry_store.h"
#include "tests/companion-win32.h"
#include "tests/faults_test.h"

namespace fs = std::filesystem;

// Under Wine a batch of a thousand invoices takes seconds, not tenths.
const int kKillsToTry = 8;

// killed is kept apart because a terminated process reports the exit code given to
// TerminateProcess, here 1, and the program also ends with 1 by itself when an error stops its
// batch.
struct Companion::Process {
    HANDLE handle = nullptr;
    bool killed = false;
};

namespace {

void DeleteTree(const wchar_t* path) {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY key;
        // A key missing from a view is passed over, so this can be called when nothing was ever
        // set. RegDeleteTreeW with no subkey name empties the key but leaves it standing, hence
        // the separate deletion of the key itself.
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
            ::RegDeleteTreeW(key, nullptr);
            ::RegCloseKey(key);
            ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path, view, 0);
        }
    }
}

}  // namespace

Companion::Companion(const std::vector<std::u16string>& args, const fs::path& out, const fs::path& err)
    : process_(std::make_unique<Process>()) {
    using companion_win32::Inheritable;
    // CREATE_ALWAYS empties a file left by an earlier run, which matters to tests that give the
    // same names to one companion after another.
    HANDLE outFile = Inheritable(out.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE errFile = Inheritable(err.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    process_->handle = companion_win32::Spawn(args, outFile, errFile);
    // The child has its own copies by now; these would keep the output files open in the test for
    // nothing.
    for (HANDLE handle : {outFile, errFile}) {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
}

// The wait after Kill matters: termination is only requested there, and until the process is gone
// it may still hold files open.
Companion::~Companion() {
    if (!process_->handle) return;
    Kill();
    Wait();
    ::CloseHandle(process_->handle);
}

int Companion::Wait() {
    if (!process_->handle) return -1;
    ::WaitForSingleObject(process_->handle, INFINITE);
    DWORD status = 0;
    // A killed run gives -1, as on POSIX, and one that ended before Kill reached it keeps its real
    // exit code.
    if (process_->killed || !::GetExitCodeProcess(process_->handle, &status)) return -1;
    return static_cast<int>(status);
}

void Companion::Kill() {
    // Fails, and kills nothing, once the program has ended by itself.
    if (process_->handle && ::TerminateProcess(process_->handle, 1)) process_->killed = true;
}

// The companion finds the test's settings in the registry, which processes share, so it needs no
// argument to point it there.
std::vector<std::u16string> CompanionWorld() { return {}; }

ReadTakenAway TakeReadAway(const fs::path& path) {
    // Share mode 0 refuses other opens while this handle lives, even from the same process; they
    // fail with the sharing violation returned here as the code to expect.
    HANDLE held = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(held, INVALID_HANDLE_VALUE) << ::GetLastError();
    return {std::shared_ptr<void>(held, [](HANDLE handle) { ::CloseHandle(handle); }),
            platform::kErrorSharingViolation};
}

// An open handle shuts out whatever user asks, so the call runs as it is, and the test need not be
// skipped.
bool AsOrdinaryUser(const std::function<void()>& call) {
    call();
    return true;
}

void ForgetSettings() { DeleteTree(L"Software\\Velmor"); }

std::shared_ptr<void> FaultsTest::HoldTheFirstFile(const std::u16string& folder) {
    // The batch lists the folder by the same pattern, so the first entry here is expected to be
    // the first file it meets.
    const std::vector<platform::FolderEntry> listed = platform::FindFiles(folder + u"\\*.xml");
    // With nothing to hold the caller gets null, and then waits without a scanner's look.
    if (listed.empty()) return nullptr;
    const std::u16string path = folder + u"\\" + listed.front().name;
    // wchar_t has 16 bits on Windows, so the UTF-16 units of the path carry over one by one.
    const HANDLE file = ::CreateFileW(std::wstring(path.begin(), path.end()).c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << ::GetLastError();
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::shared_ptr<void>(file, ::CloseHandle);
}

// The test drive S: is a memory file system where the run has one.
std::u16string FaultsTest::FastFolder() { return OtherVolume().value_or(C()); }

namespace {

using FaultsWin32Test = FaultsTest;

// The registry editor, or another program, may take the setting or its key
// away while a batch runs: the next line writes the default back and goes
// there; or it may make the key again, and the next line goes where it says.
TEST_F(FaultsWin32Test, ALogFolderSettingRemovedUnderABatchGivesWayToTheDefault) {
    const std::u16string again = C(u"otra");
    auto defaultWritten = [] {
        // The setting reads back with a backslash at its end, which kDefaultLogFolder does not
        // have.
        EXPECT_EQ(support::LeeRegStr(u"tulvo", u"DirBitacora"), kDefaultLogFolder + u"\\");
    };
    for (const SettingChange& c : {
             SettingChange{"deleted",
                           [] {
                               // The value is deleted from both views, since one left in either
                               // could still be read as the setting.
                               for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
                                   HKEY key;
                                   ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Velmor\\tulvo", 0,
                                                             KEY_SET_VALUE | view, &key),
                                             ERROR_SUCCESS);
                                   EXPECT_EQ(::RegDeleteValueW(key, L"DirBitacora"), ERROR_SUCCESS);
                                   ::RegCloseKey(key);
                               }
                           },
                           kDefaultLogFolder, u"", defaultWritten},
             SettingChange{"its key deleted", [] { DeleteTree(L"Software\\Velmor\\tulvo"); }, kDefaultLogFolder, u"",
                           defaultWritten},
             SettingChange{"its key deleted and made again, naming another folder",
                           [&] {
                               // The whole key goes first, so the write that follows has to make
                               // it again, and the batch must find the new key and not cling to
                               // the deleted one.
                               DeleteTree(L"Software\\Velmor\\tulvo");
                               support::EscribeRegStr(u"tulvo", u"DirBitacora", again);
                           },
                           again, u""},
         }) {
        ExpectABatchAcrossASettingChange(c);
    }
}

}  // namespace
