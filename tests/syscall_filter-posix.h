#pragma once

// Private to the POSIX tests: system calls made to fail on one thread, as a
// kernel, a container's rules or a disk would make them fail.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// One system call, and the first argument it fails for (any when none).
struct FailingCall {
    long number;
    std::optional<std::uint32_t> firstArgument;
};

// Runs call on a thread of its own where each of calls fails with error;
// what call raises is raised here. False, without running it, where no such
// filter can be set.
bool WithCallsFailing(const std::vector<FailingCall>& calls, int error, const std::function<void()>& call);
