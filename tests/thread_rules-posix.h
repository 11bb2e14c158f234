#pragma once

// Private to the POSIX tests: a call run on a thread of its own under rules
// that bind that thread alone, as a kernel, a container's rules, a disk or an
// ordinary user's rights would bind the program.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Runs call on a new thread once bind, run there first, set the thread's
// rules; what call raises is raised here. False, without running call, when
// bind could not.
bool OnThreadOfItsOwn(const std::function<bool()>& bind, const std::function<void()>& call);

// One system call, and the first argument it fails for (any when none), but
// for the first arguments spared.
struct FailingCall {
    long number;
    std::optional<std::uint32_t> firstArgument;
    std::vector<std::uint32_t> spared{};
};

// call where each of calls fails with error; false, without running it,
// where no such filter can be set.
bool WithCallsFailing(const std::vector<FailingCall>& calls, int error, const std::function<void()>& call);

// call without CAP_FSETID, as an ordinary user's process runs: its writes
// clear a file's set-id bits, which root's writes keep.
void WithoutFsetid(const std::function<void()>& call);
