#include "tests/thread_rules-posix.h"

#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <exception>
#include <thread>

bool OnThreadOfItsOwn(const std::function<bool()>& bind, const std::function<void()>& call) {
    bool bound = false;
    std::exception_ptr thrown;
    std::thread([&] {
        bound = bind();
        if (!bound) return;
        try {
            call();
        } catch (...) {
            thrown = std::current_exception();
        }
    }).join();
    if (thrown) std::rethrow_exception(thrown);
    return bound;
}

bool WithCallsFailing(const std::vector<FailingCall>& calls, int error, const std::function<void()>& call) {
    // For each call: its number, else on to the next; its argument (the low
    // half, on a little-endian machine), else on; each one spared, else on;
    // then the failure.
    std::vector<sock_filter> program;
    const auto fail = static_cast<std::uint32_t>(SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & 0xFFFF));
    for (const FailingCall& failing : calls) {
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
        const std::size_t spared = failing.spared.size();
        const bool loads = failing.firstArgument || spared > 0;
        const auto skip = static_cast<unsigned char>((loads ? 1 : 0) + (failing.firstArgument ? 1 : 0) + spared + 1);
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(failing.number), 0, skip));
        if (loads) program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
        if (failing.firstArgument) {
            program.push_back(
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, *failing.firstArgument, 0, static_cast<unsigned char>(spared + 1)));
        }
        for (std::size_t k = 0; k < spared; ++k) {
            program.push_back(
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, failing.spared[k], static_cast<unsigned char>(spared - k), 0));
        }
        program.push_back(BPF_STMT(BPF_RET | BPF_K, fail));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // Both bind the thread alone, and go with it.
    return OnThreadOfItsOwn(
        [&] {
            return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                   ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
        },
        call);
}

void WithoutFsetid(const std::function<void()>& call) {
    OnThreadOfItsOwn(
        [] {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2];
            if (::syscall(SYS_capget, &header, data) == 0) {
                data[0].effective &= ~(1u << CAP_FSETID);
                ::syscall(SYS_capset, &header, data);
            }
            return true;
        },
        call);
}
