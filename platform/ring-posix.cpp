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
    : ring_(std::move(other.ring_)), inKernel_(std::exchange(other.inKernel_, 0)) {}

Ring& Ring::operator=(Ring&& other) noexcept {
    std::swap(ring_, other.ring_);
    std::swap(inKernel_, other.inKernel_);
    return *this;
}

Ring::~Ring() {
    if (!ring_) return;
    Settle();
    ::io_uring_queue_exit(ring_.get());
}

std::size_t Ring::Hand(const std::vector<RingCall>& calls) {
    if (::io_uring_sq_space_left(ring_.get()) < calls.size()) return 0;
    for (const RingCall& call : calls) {
        io_uring_sqe* sqe = ::io_uring_get_sqe(ring_.get());
        switch (call.kind) {
            case RingCall::Kind::kOpenAt: ::io_uring_prep_openat(sqe, call.fd, call.name, call.flags, 0); break;
            case RingCall::Kind::kRead: ::io_uring_prep_read(sqe, call.fd, call.buffer, call.size, 0); break;
            case RingCall::Kind::kClose: ::io_uring_prep_close(sqe, call.fd); break;
        }
        // A hard link, which a failure or a read that comes short does not break.
        if (call.next == RingCall::Next::kAlways) sqe->flags |= IOSQE_IO_HARDLINK;
        if (call.aside) sqe->flags |= IOSQE_ASYNC;
        ::io_uring_sqe_set_data64(sqe, call.tag);
    }
    if (calls.empty()) return 0;
    const int taken = ::io_uring_submit(ring_.get());
    if (taken <= 0) return 0;
    inKernel_ += static_cast<std::size_t>(taken);
    return static_cast<std::size_t>(taken);
}

std::optional<std::pair<std::uint64_t, int>> Ring::Take() {
    if (inKernel_ == 0) return std::nullopt;
    io_uring_cqe* cqe = nullptr;
    int waited;
    do {
        waited = ::io_uring_wait_cqe(ring_.get(), &cqe);
    } while (waited == -EINTR);
    if (waited < 0) return std::nullopt;
    std::pair<std::uint64_t, int> answer{::io_uring_cqe_get_data64(cqe), cqe->res};
    ::io_uring_cqe_seen(ring_.get(), cqe);
    --inKernel_;
    return answer;
}

void Ring::Settle() {
    while (Take()) {
    }
}

}  // namespace platform
