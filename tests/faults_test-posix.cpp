/*
 * Gives the shared fault tests their POSIX side and adds tests of the settings store, which here
 * is the file system.reg in the prefix. A Companion is the program run as a child by fork and
 * exec, with its output sent to files; the tests wait for it or kill it. Reading is taken away by
 * permission bits, and a fast drive is made from a mounted volume or a folder in memory. The store
 * tests spoil, replace or remove that file while a batch runs, or fill the disk under it, then
 * look at what is left in the prefix.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/error.h"
#include "platform/prefix-posix.h"
#include "platform/unicode.h"
#include "support/registry_store.h"
#include "tests/faults_test.h"
#include "tests/prefix_test-posix.h"

namespace fs = std::filesystem;

// Each try writes the thousand invoices again and starts a batch to kill at a random moment, so
// this number largely sets how long the kill test takes.
const int kKillsToTry = 30;

// pid stays at or below 0 when no child was started. waited records that the child has been
// reaped: from then on its pid may belong to another process and must not be signalled.
struct Companion::Process {
    pid_t pid = -1;
    bool waited = false;
    int status = -1;
};

Companion::Companion(const std::vector<std::u16string>& args, const fs::path& out, const fs::path& err)
    : process_(std::make_unique<Process>()) {
    std::vector<std::string> texts{CORRIGE_CFDI};
    for (const std::u16string& arg : args) texts.push_back(platform::HostBytes(arg));
    // The pointers lead into the strings of texts, so they are taken after the last push_back: a
    // vector that grows moves its strings, and pointers taken earlier would dangle.
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    // Opened here, so that the child runs nothing but dup2 and exec; what
    // this process has buffered is written before it is copied.
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // O_CLOEXEC closes both descriptors at exec, while the copies dup2 makes as standard output
    // and error do not inherit the flag and stay open in the program.
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    std::fflush(nullptr);
    process_->pid = ::fork();
    if (process_->pid == 0) {
        ::dup2(outFd, STDOUT_FILENO);
        ::dup2(errFd, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        // Reached when execv fails. _exit leaves without running the exit handlers and destructors
        // copied from the test process; Wait then returns 127.
        _exit(127);
    }
    ::close(outFd);
    ::close(errFd);
    if (process_->pid < 0) ADD_FAILURE() << "fork failed";
}

// A test that leaves early, by a failed ASSERT for instance, leaves neither a running program nor
// a zombie behind.
Companion::~Companion() {
    if (process_->pid > 0 && !process_->waited) {
        Kill();
        Wait();
    }
}

int Companion::Wait() {
    if (process_->pid <= 0) return -1;
    if (!process_->waited) {
        int status = 0;
        // A signal caught by this process can interrupt the wait before the child has ended, so it
        // is taken up again.
        while (::waitpid(process_->pid, &status, 0) < 0 && errno == EINTR) {
        }
        process_->waited = true;
        // An exit with status 5 gives 5; an end by a signal, as after Kill, gives -1. The result
        // is kept, since a child can be reaped just once and later calls must return the same.
        process_->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return process_->status;
}

void Companion::Kill() {
    // A child that has ended but is not yet reaped still owns its pid, so the signal does nothing
    // and Wait still gets its real exit status.
    if (process_->pid > 0 && !process_->waited) ::kill(process_->pid, SIGKILL);
}

// The child is a process of its own and has to be told which prefix the test works in. The path
// must be valid UTF-8, as the decoded value is used without a check.
std::vector<std::u16string> CompanionWorld() { return {u"--prefijo", *platform::DecodeUtf8(platform::PrefixPath())}; }

ReadTakenAway TakeReadAway(const fs::path& path) {
    fs::permissions(path, fs::perms::none);
    // Given back, so that the test may read what became of it.
    auto giveBack = [path](void*) { fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write); };
    // A shared_ptr made with a deleter runs it even when the pointer is null, so the holder acts
    // as a guard: the permissions come back when its last copy goes. The path is captured by value
    // because the guard outlives this call.
    return {std::shared_ptr<void>(nullptr, giveBack), platform::kErrorAccessDenied};
}

// Permission bits do not bind root, so under root a file with its reading taken away would still
// open. False means the call could not be made as a user they bind.
bool AsOrdinaryUser(const std::function<void()>& call) { return AsUnprivileged(call); }

// Removing a file that is not there is no error, so this also works before any setting has been
// written.
void ForgetSettings() { fs::remove(platform::PrefixPath() + "/system.reg"); }

// Without the mounted drive S: (mounting needs root), a folder in /dev/shm,
// which an ordinary user may write, as drive R:.
std::shared_ptr<void> FaultsTest::HoldTheFirstFile(const std::u16string&) { return nullptr; }

std::u16string FaultsTest::FastFolder() {
    if (std::optional<std::u16string> mounted = OtherVolume()) return *mounted;
    // The folder is made at the first call and kept; later calls return the same drive, with what
    // was put there.
    if (!fastFolder_) {
        std::string folder = "/dev/shm/dz-test-XXXXXX";
        if (!::mkdtemp(folder.data())) return C();
        // mkdtemp has written the real name over the X's by now. The tree goes when the last
        // holder does, and the error_code form keeps a failed removal from throwing out of the
        // deleter.
        fastFolder_ = std::shared_ptr<fs::path>(new fs::path(folder), [](fs::path* made) {
            std::error_code ignored;
            fs::remove_all(*made, ignored);
            delete made;
        });
        const fs::path link = platform::PrefixPath() + "/dosdevices/r:";
        // This removes a link left from before, not the folder it leads to; creating the new link
        // would fail if one were still there.
        fs::remove(link);
        fs::create_directory_symlink(folder, link);
    }
    return u"R:";
}

namespace {

class FaultsPrefixTest : public FaultsTest {
protected:
    // Asked for anew each time, because a test may start up in another prefix than the fixture's.
    static fs::path StorePath() { return platform::PrefixPath() + "/system.reg"; }

    // What the prefix holds beside its drives.
    static std::vector<std::string> PrefixEntries() {
        // The tests compare this list with system.reg alone, which shows that no temporary file of
        // a store update stayed behind.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(platform::PrefixPath())) {
            const std::string name = entry.path().filename();
            if (name != "dosdevices" && name != "drive_c") names.push_back(name);
        }
        return names;
    }
};

// The store is a file any program may replace, spoil or remove; the next line
// reads what is there, and a store that cannot be parsed is never written.
TEST_F(FaultsPrefixTest, AStoreFileChangedUnderABatchIsReadAtTheNextLineAndNeverSpoiled) {
    const std::string garbage = "\x01\x02 nada de registro \xFF\r\n";
    const std::u16string after = C(u"despues");
    // Each change is made at the second line a batch shows. With four invoices a batch shows five
    // lines, so the first is expected in the old folder and the other four in the folder named
    // here.
    for (const SettingChange& c : {
             SettingChange{"made unparseable", [&] { WriteFile(StorePath(), garbage); }, kDefaultLogFolder, u"",
                           [&] {
                               EXPECT_EQ(ReadFile(StorePath()), garbage);
                               EXPECT_EQ(PrefixEntries(), std::vector<std::string>{"system.reg"});
                           }},
             SettingChange{"replaced by another program's, by rename",
                           [&] {
                               const fs::path next = StorePath().string() + ".nuevo";
                               WriteFile(next, "Windows Registry Editor Version 5.00\r\n\r\n"
                                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor\\tulvo]\r\n"
                                               "\"DirBitacora\"=\"C:\\\\despues\"\r\n");
                               // A rename puts the new file in place in one step, so the batch
                               // reads either the old store or the new one, not a half-written
                               // mixture.
                               fs::rename(next, StorePath());
                           },
                           after, u""},
             SettingChange{"removed", [&] { fs::remove(StorePath()); }, kDefaultLogFolder, u"",
                           [] {
                               EXPECT_EQ(support::LeeRegStr(u"tulvo", u"DirBitacora"), kDefaultLogFolder + u"\\");
                           }},
             SettingChange{"replaced by a folder",
                           [&] {
                               fs::remove(StorePath());
                               fs::create_directory(StorePath());
                           },
                           kDefaultLogFolder, u"",
                           [&] {
                               // The batch must get by with the default folder and leave what
                               // stands in the store's place alone.
                               EXPECT_TRUE(fs::is_directory(StorePath()));
                               fs::remove(StorePath());
                           }},
         }) {
        ExpectABatchAcrossASettingChange(c);
    }
}

// Filling the disk up to its last block, the store's own included.
void Fill(const fs::path& disk) {
    std::ofstream out(disk / "relleno", std::ios::binary);
    const std::string block(4096, 'x');
    // Flushing after each block makes the failure show at the block that no longer fits; otherwise
    // it could wait in the stream's buffer and the loop would run on.
    while (out.write(block.data(), block.size()) && out.flush()) {
    }
}

// The store's update goes through a temporary file beside it; on a full disk
// that file cannot be written, and the store stays as it was.
TEST_F(FaultsPrefixTest, AStoreUpdateOnAFullDiskLeavesTheStoreWhole) {
    // 64 << 10 is 65536 bytes, 16 blocks of 4096: room for the prefix and its store, and quickly
    // filled.
    ScopedTmpfs disk(Root() / "pequeno", 64 << 10);
    if (!disk.Mounted()) SKIP_WHERE_IT_CANNOT_RUN("cannot mount a small tmpfs");
    platform::StartUpInPrefix((Root() / "pequeno" / "prefix").string());
    support::IniciaModosReg();
    // The settings go in before the disk is filled, and the text read next is what the store must
    // still hold after each failed update.
    support::EscribeRegStr(u"tulvo", u"DirBitacora", C(u"bitacora"));
    const std::string store = ReadFile(StorePath());
    Fill(Root() / "pequeno");
    ASSERT_EQ(fs::space(Root() / "pequeno").available, 0u);

    struct Case {
        const char* what;
        std::function<void()> update;
    };
    // The three updates report the same full disk differently: the first throws, the second
    // returns false, the third says nothing.
    const Case cases[] = {
        {"a value changed",
         [] {
             try {
                 support::EscribeRegStr64(u"tulvo", u"DirBitacora", u"C:\\otra");
                 ADD_FAILURE() << "no error";
             } catch (const platform::Error& e) {
                 EXPECT_EQ(Utf8(e.message()), "Failed to set data for 'DirBitacora'");
             }
         }},
        {"a key made", [] { EXPECT_FALSE(support::EscribeRegStr64(u"otra", u"v", u"1")); }},
        {"a number, whose failure is swallowed", [] { support::EscribeRegInt(u"tulvo", u"ModoReg", 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.update();
        EXPECT_EQ(ReadFile(StorePath()), store);
        EXPECT_EQ(PrefixEntries(), std::vector<std::string>{"system.reg"});
        EXPECT_EQ(support::LeeDirBitacora(), C(u"bitacora"));
        // Still 2, not the 1 the last case tried to write: a failed update must not show in what
        // is read back either.
        EXPECT_EQ(support::LeeRegInt(u"tulvo", u"ModoReg"), 2);
    }
}

}  // namespace
