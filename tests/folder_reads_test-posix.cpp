#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <cerrno>

#include "tests/folder_reads_test.h"
#include "tests/thread_rules-posix.h"

using platform::FolderReads;

// Where the kernel has no io_uring, or a container's rules refuse it, every
// file is read at its turn, and comes as it would have.
TEST_F(FolderReadsTest, WithoutTheKernelsRingEveryFileIsReadAtItsTurn) {
    const std::u16string mes = C(u"mes");
    const std::vector<std::u16string> names = MakeFiles(mes, 40);
    for (int refusal : {ENOSYS, EPERM}) {
        const Held held(mes, names);
        const bool filtered = WithCallsFailing({{__NR_io_uring_setup, std::nullopt}}, refusal, [&] {
            FolderReads reads(held.folder, held.files);
            ExpectEachAsNow(reads, mes, names);
        });
        if (!filtered) SKIP_WHERE_IT_CANNOT_RUN("no system call filter here");
    }
}

// A ring the kernel made but will not take calls through: every file is read
// at its turn, and comes as it would have.
TEST_F(FolderReadsTest, WhereTheRingTakesNoCallEveryFileIsReadAtItsTurn) {
    const std::u16string mes = C(u"mes");
    const std::vector<std::u16string> names = MakeFiles(mes, 40);
    const Held held(mes, names);
    const bool filtered = WithCallsFailing({{__NR_io_uring_enter, std::nullopt}}, EIO, [&] {
        FolderReads reads(held.folder, held.files);
        ExpectEachAsNow(reads, mes, names);
    });
    if (!filtered) SKIP_WHERE_IT_CANNOT_RUN("no system call filter here");
}
