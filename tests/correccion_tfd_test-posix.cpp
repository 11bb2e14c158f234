#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/activity_log.h"
#include "app/correccion_tfd.h"
#include "tests/scratch.h"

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
