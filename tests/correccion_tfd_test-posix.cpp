#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/activity_log.h"
#include "app/correccion_tfd.h"
#include "platform/unicode.h"
#include "tests/scratch.h"
#include "tests/stamp_texts.h"
#include "tests/thread_rules-posix.h"

// Another writer on the stand-in: an exclusive lock, which the layer takes as
// the file being in use.
std::shared_ptr<void> HoldForWriting(const std::filesystem::path& path) {
    auto fd = std::shared_ptr<int>(new int(::open(path.c_str(), O_WRONLY | O_CLOEXEC)), [](int* fd) {
        if (*fd >= 0) ::close(*fd);
        delete fd;
    });
    if (*fd < 0 || ::flock(*fd, LOCK_EX) != 0) return nullptr;
    return fd;
}

using CorreccionPosixTest = ScratchTest;

// Only a regular file of the temporaries' naming goes: a link of that name
// stays, and so does what it points to.
TEST_F(CorreccionPosixTest, ALinkNamedAsATemporaryStays) {
    const std::filesystem::path folder = DriveC() / "f";
    WriteFile(folder / "a.xml", "factura");
    std::filesystem::create_symlink(folder / "a.xml", folder / ".dz-en1ace");
    app::ActivityLog log;
    app::CorreccionTfd correccion(log);
    app::Lote lote(log, false);
    app::CorrigeCarpeta(correccion, lote, C(u"f"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / ".dz-en1ace"));
    EXPECT_EQ(ReadFile(folder / "a.xml"), "factura");
}

// Where the kernel has no io_uring, or a container's rules refuse it, a walk
// over folders of more files than are read ahead at once repairs, verifies
// and refuses each invoice as it would with it, times kept.
TEST_F(CorreccionPosixTest, WithoutTheKernelsRingAWalkDoesWhatItWouldWithIt) {
    const HostTime written = Utc(2018, 3, 1, 9, 30, 0);
    const std::string repaired = Invoice(kOpening + " " + kAttribute + " " + kUuid);
    const std::string kinds[] = {Invoice(kOpening + kUuid), repaired, Invoice("<otro/>")};
    std::vector<std::string> expected;
    std::vector<std::pair<std::filesystem::path, std::string>> after;
    for (const auto& [folder, count] : {std::pair<std::u16string, int>{u"anio", 70}, {u"anio\\01", 3}, {u"anio\\02", 1}}) {
        for (int i = 0; i < count; ++i) {
            const std::u16string afn = C(folder + u"\\f" + platform::DecodeUtf8Escaped(std::to_string(i)) + u".xml");
            WriteFile(Host(afn), kinds[i % 3]);
            ASSERT_TRUE(SetTimes(Host(afn), written, written));
            after.emplace_back(Host(afn), i % 3 == 2 ? kinds[2] : repaired);
            if (i % 3 == 0) expected.push_back("xsi:schemalocation Aplicado a " + Utf8(afn));
            if (i % 3 == 2) expected.push_back("No tiene TFD " + Utf8(afn));
        }
    }
    std::sort(expected.begin(), expected.end());
    expected.push_back("Se verificaron o corrigieron 50 de 74 archivos de la carpeta " + Utf8(C(u"anio")));

    app::ActivityLog log;
    app::CorreccionTfd correccion(log);
    app::Lote lote(log, false);
    const bool filtered = WithCallsFailing({{__NR_io_uring_setup, std::nullopt}}, ENOSYS,
                                           [&] { app::CorrigeCarpeta(correccion, lote, C(u"anio"), true); });
    if (!filtered) SKIP_WHERE_IT_CANNOT_RUN("no system call filter here");

    std::vector<std::string> lines;
    for (const std::u16string& line : log.Lines()) lines.push_back(Utf8(line));
    std::sort(lines.begin(), lines.end() - 1);
    EXPECT_EQ(lines, expected);
    for (const auto& [path, bytes] : after) {
        EXPECT_EQ(ReadFile(path), bytes) << path;
        EXPECT_EQ(WriteTimeOf(path), written) << path;
    }
}
