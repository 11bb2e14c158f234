#pragma once

// The world changing under the program: what a test does to it, and what the
// invoices, the log and the settings look like afterwards.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/scratch.h"

// The batch companion started as a user or a scheduler starts it, its
// standard output and error going to files.
class Companion {
public:
    Companion(const std::vector<std::u16string>& args, const std::filesystem::path& out,
              const std::filesystem::path& err);
    ~Companion();  // kills a companion still running and waits for it
    Companion(const Companion&) = delete;
    Companion& operator=(const Companion&) = delete;

    // Its exit status; -1 when it was killed or could not start.
    int Wait();
    // Ends it at once, as kill -9 or TerminateProcess does.
    void Kill();

    struct Process;  // what the backend holds of it

private:
    std::unique_ptr<Process> process_;
};

// What a companion needs before its own arguments to work in this test's
// world: the test's prefix on POSIX, nothing on Windows.
std::vector<std::u16string> CompanionWorld();

// How many times the kill test kills a run: as many as a backend starts
// programs in a modest time.
extern const int kKillsToTry;

// Takes away the batch's right to read path, as another program can: no read
// bit on POSIX (the batch then runs as an ordinary user), a handle that shares
// nothing on Windows. What keeps it so, and the system error code a reader meets.
struct ReadTakenAway {
    std::shared_ptr<void> holder;
    unsigned code;
};
ReadTakenAway TakeReadAway(const std::filesystem::path& path);

// Runs call where permission bits bind the batch as they bind an ordinary
// user (POSIX drops root's right to pass them by, for that thread alone).
// False when that cannot be had.
bool AsOrdinaryUser(const std::function<void()>& call);

// The program's settings gone, as before its first start.
void ForgetSettings();

// A change made to the settings while a batch runs, and what the batch's
// later lines and end look like.
struct SettingChange {
    const char* what;
    std::function<void()> change;
    std::u16string folderAfter;  // where the later lines go, when the batch runs to its end
    std::u16string error;        // else the error that ends it
    std::function<void()> after = [] {};  // what else holds afterwards
};

class FaultsTest : public ScratchTest {
protected:
    // The time every invoice was last written, in even seconds so it comes
    // back whole from the two-second file times.
    static HostTime Written() { return Utc(2018, 3, 5, 10, 15, 36); }

    // n repairable invoices a0000.xml ... in folder, last written at Written():
    // their Windows paths.
    std::vector<std::u16string> MakeInvoices(const std::u16string& folder, int n);

    enum class State { kOld, kRepaired, kHarmed };
    // kOld: the text as made, with its time; kRepaired: the repaired text with
    // the same time; anything else harms it.
    static State StateOf(const std::u16string& invoice);

    // The program's temporary files left in folder.
    static std::vector<std::string> Temporaries(const std::u16string& folder);

    // The lines of every day's file in folder (a Windows path), each without
    // its line break; an unfinished last line is kept as it is.
    static std::vector<std::string> LogLines(const std::u16string& folder);

    // A batch of four repairable invoices in this process whose setting for
    // the log folder, a folder of the test's at first, goes through the change
    // when the second line is shown.
    void ExpectABatchAcrossASettingChange(const SettingChange& change);

    // A folder of the test's on a file system that keeps nothing on disk,
    // where there is one, else on C(). What a kill or a second writer can do
    // is the same there; a batch runs in a fraction of the time, as no flush
    // waits. Each backend has its own.
    std::u16string FastFolder();

    // A scanner's look at the first file a batch of folder meets, which holds
    // it from others until the answer goes. On Windows a batch whose first
    // read waits for it reads the files after it ahead. Nothing on POSIX,
    // which reads ahead from the first file anyway.
    static std::shared_ptr<void> HoldTheFirstFile(const std::u16string& folder);

    struct Finished {
        int status;
        std::string out, err;
    };
    // One companion a folder, with options before it, all started before any
    // is waited for.
    std::vector<Finished> RunTogether(const std::vector<std::u16string>& folders,
                                      const std::vector<std::u16string>& options = {});

    static const std::u16string kDefaultLogFolder;

private:
    std::shared_ptr<void> fastFolder_;  // what FastFolder made, to go with the test
};
