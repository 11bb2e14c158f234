#pragma once

// The rewrite batch tests of every backend: what each backend marks a file
// with beyond its bytes, and how it keeps a rename from taking place.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/whole_file.h"
#include "tests/other_writer.h"
#include "tests/text_list_test.h"

class RewriteBatchTest : public ScratchTest {
protected:
    // Files a.xml, b.xml and c.xml of "viejo", each added to batch as
    // "nuevo": their paths.
    std::vector<std::u16string> AddThree(platform::RewriteBatch& batch) {
        const std::vector<std::u16string> paths = {C(u"a.xml"), C(u"b.xml"), C(u"c.xml")};
        for (const std::u16string& path : paths) {
            WriteFile(Host(path), "viejo");
            EXPECT_TRUE(batch.Add(path, "nuevo"));
        }
        return paths;
    }
};

// How many files a commit put in place, by its calls, and the message of
// the layer's error it raised; empty for none.
struct CommitOutcome {
    std::size_t placed = 0;
    std::string error;
};
inline CommitOutcome CommitCounted(platform::RewriteBatch& batch) {
    CommitOutcome outcome;
    outcome.error = ErrorOf([&] { batch.Commit([&](std::size_t i) { EXPECT_EQ(i, outcome.placed++); }); });
    return outcome;
}

// Gives a file what a rewrite must keep of it beyond its DOS attributes and
// its bytes, different for each n: mode and extended attribute on POSIX,
// attributes and creation time on Windows. False where it cannot be given.
bool MarkAsOwn(const std::filesystem::path& file, int n);

// What of MarkAsOwn's a file has, to compare.
std::string OwnMarks(const std::filesystem::path& file);

// Whether MarkAsOwn's marks tell one file from another here.
bool MarksTell();

// Keeps every rename over a file from taking place while it lives, as a
// user's process can meet it on this backend; Blocked() is false where it
// cannot. What the rewrite of the file then raises ends in Refusal().
class RenameBlocker {
public:
    explicit RenameBlocker(const std::filesystem::path& file);
    ~RenameBlocker() {
        if (release_) release_();
    }
    RenameBlocker(const RenameBlocker&) = delete;
    RenameBlocker& operator=(const RenameBlocker&) = delete;

    bool Blocked() const { return static_cast<bool>(release_); }
    static std::string Refusal();

private:
    std::function<void()> release_;
};
