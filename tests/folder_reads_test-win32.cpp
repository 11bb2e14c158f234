#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <functional>
#include <utility>

#include "tests/folder_reads_test.h"

using platform::FolderReads;

namespace {

int ThreadsOfThisProcess() {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    int threads = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        threads += entry.th32OwnerProcessID == ::GetCurrentProcessId();
    }
    ::CloseHandle(snapshot);
    return threads;
}

}  // namespace

// Reads at their turns that take as long as Took says, the first read's
// span the first; by the time of day, as the system's clock.
class ScriptedPace final : public platform::Clock {
public:
    using Took = std::function<std::chrono::microseconds(int read)>;
    explicit ScriptedPace(Took took) : took_(std::move(took)) {}
    std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
    std::chrono::seconds UtcOffset() const override { return platform::SystemClock().UtcOffset(); }
    // Asked twice a read: as it starts, and as it ends.
    std::chrono::steady_clock::time_point Steady() const override {
        if (calls_++ % 2 == 1) now_ += took_(reads_++);
        return now_;
    }

private:
    Took took_;
    mutable std::chrono::steady_clock::time_point now_{};
    mutable int calls_ = 0;
    mutable int reads_ = 0;
};

// Files that come quickly are read at their turns, where threads would only
// add their own cost, and so are they past a stall of a few reads; once most
// reads at their turns came slowly, or one waited long, the files after are
// read ahead by threads of the walk's. Either way each comes as its own read
// finds it.
TEST_F(FolderReadsTest, FilesAreReadAheadOnceReadsAtTheirTurnsCameSlowly) {
    using std::chrono::microseconds;
    const std::u16string mes = C(u"mes");
    const std::vector<std::u16string> names = MakeFiles(mes, 40);
    const struct {
        const char* what;
        ScriptedPace::Took took;
        bool ahead;
    } cases[] = {
        {"quick", [](int) { return microseconds(200); }, false},
        {"a stall of three reads", [](int read) { return microseconds(read >= 5 && read < 8 ? 6000 : 200); }, false},
        {"most reads slow", [](int read) { return microseconds(read % 4 == 3 ? 200 : 1500); }, true},
        {"one read waited long", [](int read) { return microseconds(read == 2 ? 60000 : 200); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPace pace(c.took);
        platform::SetClock(&pace);
        const Held held(mes, names);
        FolderReads reads(held.folder, held.files);
        ExpectEachAsNow(reads, mes, std::vector<std::u16string>(names.begin(), names.begin() + 1));
        // Counted once the system has made any thread of its own for reads.
        const int before = ThreadsOfThisProcess();
        ASSERT_GT(before, 0);
        ExpectEachAsNow(reads, mes, names, 1);
        EXPECT_EQ(ThreadsOfThisProcess() > before, c.ahead) << ThreadsOfThisProcess() << " threads, " << before << " before";
    }
    platform::SetClock(&slow_);
}
