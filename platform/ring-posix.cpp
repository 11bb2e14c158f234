#include "platform/ring-posix.h"

#include <liburing.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace platform {

std::optional<Ring> Ring::Make(unsigned entries) {
    auto ring = std::make_unique<io_uring>();
    // One thread hands in every call and takes every answer: the kernel then
    // does less for each (Linux 6.0 on). Not IORING_SETUP_DEFER_TASKRUN: with
    // it, the files of a process killed in the middle stay open, and locked,
    // until the kernel gets round to the ring, after the process is gone.
    int made = ::io_uring_queue_init(entries, ring.get(), IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_COOP_TASKRUN);
    if (made == -EINVAL) made = ::io_uring_queue_init(entries, ring.get(), 0);
    if (made < 0) return std::nullopt;
    return Ring(std::move(ring));
}

Ring::Ring(std::unique_ptr<io_uring> ring) : ring_(std::move(ring)) {}

Ring::Ring(Ring&& other) noexcept
    : ring_(std::move(other.ring_)), handed_(std::exchange(other.handed_, 0)) {}

Ring& Ring::operator=(Ring&& other) noexcept {
    std::swap(ring_, other.ring_);
    std::swap(handed_, other.handed_);
    return *this;
}

Ring::~Ring() {
    if (!ring_) return;
    // A call still in the kernel may hold a file open.
    Settle();
    ::io_uring_queue_exit(ring_.get());
}

namespace {

// The tag of the answers of calls handed in, whose results nobody reads.
constexpr std::uint64_t kHanded = ~std::uint64_t{0};

// Puts the calls in the ring's queue, each tagged with tag(k); false when the
// queue has no room for them all (none is handed in then).
template <typename Tag>
bool Queue(io_uring* ring, const std::vector<RingCall>& calls, Tag tag) {
    if (::io_uring_sq_space_left(ring) < calls.size()) return false;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        io_uring_sqe* sqe = ::io_uring_get_sqe(ring);
        const RingCall& call = calls[k];
        switch (call.kind) {
            case RingCall::Kind::kOpenAt: ::io_uring_prep_openat(sqe, call.fd, call.name, call.flags, 0); break;
            case RingCall::Kind::kRead: ::io_uring_prep_read(sqe, call.fd, call.buffer, call.size, 0); break;
            case RingCall::Kind::kClose: ::io_uring_prep_close(sqe, call.fd); break;
        }
        // A hard link, which a failure or a read that comes short does not break.
        if (call.next == RingCall::Next::kAlways) sqe->flags |= IOSQE_IO_HARDLINK;
        if (call.aside) sqe->flags |= IOSQE_ASYNC;
        ::io_uring_sqe_set_data64(sqe, tag(k));
    }
    return true;
}

}  // namespace

bool Ring::Take(std::vector<int>* results, int& taken) {
    io_uring_cqe* cqe = nullptr;
    int waited;
    do {
        waited = ::io_uring_wait_cqe(ring_.get(), &cqe);
    } while (waited == -EINTR);
    if (waited < 0) return false;
    const std::uint64_t k = ::io_uring_cqe_get_data64(cqe);
    if (k == kHanded) {
        --handed_;
    } else {
        if (results && k < results->size()) (*results)[k] = cqe->res;
        ++taken;
    }
    ::io_uring_cqe_seen(ring_.get(), cqe);
    return true;
}

bool Ring::Hand(const std::vector<RingCall>& calls) {
    if (calls.empty()) return true;
    if (!Queue(ring_.get(), calls, [](std::size_t) { return kHanded; })) return false;
    const int taken = ::io_uring_submit(ring_.get());
    if (taken > 0) handed_ += static_cast<unsigned>(taken);
    return taken >= 0 && static_cast<std::size_t>(taken) == calls.size();
}

void Ring::Settle() {
    int none = 0;
    while (handed_ > 0 && Take(nullptr, none)) {
    }
}

bool Ring::Run(const std::vector<RingCall>& calls, std::vector<int>& results) {
    results.assign(calls.size(), -ECANCELED);
    if (calls.empty()) return true;
    if (!Queue(ring_.get(), calls, [](std::size_t k) { return k; })) return false;
    // Handed in and waited for in one system call; the count it answers is
    // of the calls taken, even when a signal cut the wait short.
    const int taken = ::io_uring_submit_and_wait(ring_.get(), static_cast<unsigned>(calls.size()));
    if (taken < 0) return false;
    for (int done = 0; done < taken;) {
        if (!Take(&results, done)) return false;
    }
    return static_cast<std::size_t>(taken) == calls.size();
}

}  // namespace platform
