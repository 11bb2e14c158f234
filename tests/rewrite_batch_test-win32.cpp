#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "platform/folder.h"
#include "tests/driven_wait.h"
#include "tests/rewrite_batch_test.h"

namespace fs = std::filesystem;

// The archive attribute. Wine shows it on every file: it keeps no attribute
// but hidden, system and read-only, which a rewrite refuses.
bool MarkAsOwn(const fs::path& file, int n) {
    return ::SetFileAttributesW(file.c_str(), n % 2 ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_NORMAL);
}

bool MarksTell() {
    const fs::path probe = fs::temp_directory_path() / "dz-mark-probe";
    { std::ofstream(probe) << "x"; }
    const bool kept = MarkAsOwn(probe, 0) && OwnMarks(probe) != std::to_string(FILE_ATTRIBUTE_ARCHIVE);
    std::error_code ignored;
    fs::remove(probe, ignored);
    return kept;
}

std::string OwnMarks(const fs::path& file) {
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? "" : std::to_string(attributes);
}

// A handle that does not share deleting: no rename replaces the file while
// it is open.
RenameBlocker::RenameBlocker(const fs::path& file) {
    HANDLE held = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return;
    release_ = [held] { ::CloseHandle(held); };
}

std::string RenameBlocker::Refusal() {
    return "The process cannot access the file because it is being used by another process";
}

namespace {

// Another program's handle on a file, as a scanner, an indexer or a backup
// agent takes one: reading, sharing what share says, until Let() or its end.
class Holder {
public:
    Holder(const fs::path& file, DWORD share)
        : handle_(::CreateFileW(file.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr)) {}
    ~Holder() { Let(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool holding() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Let() {
        if (holding()) ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
    }

private:
    HANDLE handle_;
};

std::string Refused(const std::u16string& path) {
    return "Cannot create file \"" + Utf8(path) +
           "\". The process cannot access the file because it is being used by another process";
}

}  // namespace

// A file another program holds a moment is waited for, where the batch opens
// it and where its rename replaces it; one held for good is refused as
// before, after about two seconds; one changed meanwhile is not replaced.
TEST_F(RewriteBatchTest, AFileAnotherProgramHoldsAMomentIsWaitedFor) {
    struct Case {
        const char* what;
        DWORD share;         // the holder's: FILE_SHARE_READ keeps the open out, no FILE_SHARE_DELETE the rename
        bool fromTheStart;   // held before the file is added, or from the commit on
        int letGoAt;         // the pause it lets go at; 0 for never
        bool changedMeanwhile;
    };
    const Case cases[] = {
        {"held where the batch opens it", FILE_SHARE_READ, true, 3, false},
        {"held where the rename replaces it", FILE_SHARE_READ | FILE_SHARE_WRITE, false, 3, false},
        {"held for good where the batch opens it", FILE_SHARE_READ, true, 0, false},
        {"held for good where the rename replaces it", FILE_SHARE_READ | FILE_SHARE_WRITE, false, 0, false},
        {"changed while held at the rename", FILE_SHARE_READ | FILE_SHARE_WRITE, false, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string path = C(u"a.xml");
        WriteFile(Host(path), "viejo");
        std::unique_ptr<Holder> holder;
        DrivenWait wait;
        wait.atPause = [&](int pause) {
            if (c.changedMeanwhile && pause == 1) WriteFile(Host(path), "de otro");
            if (pause == c.letGoAt) holder->Let();
        };
        auto hold = [&] {
            holder = std::make_unique<Holder>(Host(path), c.share);
            ASSERT_TRUE(holder->holding());
        };
        if (c.fromTheStart) hold();
        platform::RewriteBatch batch;
        const std::string added = ErrorOf([&] { EXPECT_TRUE(batch.Add(path, "nuevo")); });
        if (!c.fromTheStart) hold();
        const std::string error = added.empty() ? CommitCounted(batch).error : added;
        holder.reset();
        const bool done = c.letGoAt != 0 && !c.changedMeanwhile;
        EXPECT_EQ(error, done ? "" : Refused(path));
        EXPECT_EQ(ReadFile(Host(path)), done ? "nuevo" : c.changedMeanwhile ? "de otro" : "viejo");
        if (c.letGoAt == 0) {
            EXPECT_GE(wait.waited, std::chrono::seconds(2));
            EXPECT_LT(wait.waited, std::chrono::seconds(3));
        } else {
            EXPECT_EQ(wait.pauses, c.changedMeanwhile ? 1 : c.letGoAt);
        }
        EXPECT_TRUE(Leftovers(DriveC()).empty());
    }
}

// A read waits for a program that holds the invoice without sharing it.
TEST_F(RewriteBatchTest, AReadWaitsForAProgramThatHoldsTheFileAMoment) {
    const std::u16string path = C(u"a.xml");
    WriteFile(Host(path), "viejo");
    Holder holder(Host(path), 0);
    ASSERT_TRUE(holder.holding());
    DrivenWait wait;
    wait.atPause = [&](int pause) {
        if (pause == 2) holder.Let();
    };
    const platform::FileRead read = platform::ReadFileOnce(path);
    EXPECT_FALSE(read.error);
    EXPECT_EQ(read.bytes, "viejo");
    EXPECT_EQ(wait.pauses, 2);
}
