#pragma once

// The folder read tests of every backend.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/folder.h"
#include "tests/scratch.h"

// Where reading ahead waits for reads at their turns to come slowly, every
// test's reads look slow, so that they are read ahead from the second file
// on.
class FolderReadsTest : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        platform::SetClock(&slow_);
    }

    // A folder as a walk holds it, listed, and the entries of names in
    // their order.
    struct Held {
        Held(const std::u16string& folder, const std::vector<std::u16string>& names);
        platform::Walk walk;
        platform::Folder folder;
        std::vector<std::uint32_t> files;
    };

    // A folder of files n00.xml ... with contents of their own and a size
    // that grows with their number: the names.
    std::vector<std::u16string> MakeFiles(const std::u16string& folder, int count);

    // Everything a read tells, to compare: its time, version, bytes, or error.
    static std::string Told(const platform::FileRead& read);

    // That each of names comes from reads as ReadFileOnce finds it now, the
    // batch having done visible things others may see; every third one from
    // `from` on passed over unread when passing.
    static void ExpectEachAsNow(platform::FolderReads& reads, const std::u16string& folder,
                                const std::vector<std::u16string>& names, std::size_t from = 0,
                                std::uint64_t visible = 0, bool passing = false);

    PacedClock slow_{std::chrono::milliseconds(100)};
};
