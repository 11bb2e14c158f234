#pragma once

// Private to the layer's POSIX files: system calls handed to the kernel
// together, through io_uring, and waited for together.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct io_uring;

namespace platform {

struct RingCall {
    enum class Kind { kOpenAt, kRead, kClose } kind;
    int fd;            // the folder of an open, the file of the others
    const char* name;  // what an open opens
    int flags;
    char* buffer;      // where a read puts its bytes
    unsigned size;
    // Whether the next call waits for this one to end, however it ends.
    enum class Next { kFree, kAlways } next = Next::kFree;
    // Made on a kernel thread, so that what it costs (a close that frees a
    // file's blocks) is not waited for.
    bool aside = false;
    // Told back with its answer.
    std::uint64_t tag = 0;

    static RingCall OpenAt(int folder, const char* name, int flags) {
        return {Kind::kOpenAt, folder, name, flags, nullptr, 0};
    }
    // From the start of the file.
    static RingCall Read(int file, char* buffer, unsigned size) {
        return {Kind::kRead, file, nullptr, 0, buffer, size};
    }
    static RingCall Close(int file) { return {Kind::kClose, file, nullptr, 0, nullptr, 0}; }
};

class Ring {
public:
    // A ring for up to entries calls handed in at once; nothing where the
    // system has none or refuses it (an older kernel, a container's rules).
    static std::optional<Ring> Make(unsigned entries);
    // Waits for the calls still in the kernel first: they may hold a file.
    ~Ring();
    Ring(Ring&& other) noexcept;
    Ring& operator=(Ring&& other) noexcept;

    // Hands the calls (no more than entries) to the kernel and goes on: how
    // many of them, from the first, it took. Fewer than all when the ring
    // failed: the others are left undone, and the ring is of no more use.
    std::size_t Hand(const std::vector<RingCall>& calls);

    // The next call to end, waited for: its tag and what it gave, as the
    // system call would have (a descriptor, a count, or minus its errno).
    // Nothing when none is in the kernel, or the ring failed.
    std::optional<std::pair<std::uint64_t, int>> Take();

    // Waits for every call in the kernel, their answers unread.
    void Settle();

private:
    explicit Ring(std::unique_ptr<io_uring> ring);

    std::unique_ptr<io_uring> ring_;
    std::size_t inKernel_ = 0;  // calls handed in and not yet answered
};

}  // namespace platform
