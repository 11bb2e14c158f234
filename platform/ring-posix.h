#pragma once

// Private to the layer's POSIX files: system calls handed to the kernel
// together, through io_uring, and waited for together.
#include <cstddef>
#include <memory>
#include <optional>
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
    // A ring for up to entries calls at once; nothing where the system has
    // none or refuses it (an older kernel, a container's rules).
    static std::optional<Ring> Make(unsigned entries);
    ~Ring();
    Ring(Ring&& other) noexcept;
    Ring& operator=(Ring&& other) noexcept;

    // Hands the calls (no more than entries) to the kernel at once and waits
    // for them all; results[k] is what calls[k] gave, as the system call
    // would have: a descriptor, a count, or minus its errno. False when the
    // ring failed; the calls it had taken were still waited for, the others
    // are -ECANCELED, and the ring is of no more use.
    bool Run(const std::vector<RingCall>& calls, std::vector<int>& results);

    // Hands the calls (no more than entries) to the kernel and goes on
    // without their results; the next Run or Settle, or the ring going,
    // waits for them. False when the ring failed: the calls it did not take
    // are left undone, and the ring is of no more use.
    bool Hand(const std::vector<RingCall>& calls);

    // Waits for every call handed in.
    void Settle();

private:
    explicit Ring(std::unique_ptr<io_uring> ring);
    // Takes one answer, waiting for it; false when the ring failed.
    bool Take(std::vector<int>* results, int& taken);

    std::unique_ptr<io_uring> ring_;
    unsigned handed_ = 0;  // calls handed in and not yet answered
};

}  // namespace platform
