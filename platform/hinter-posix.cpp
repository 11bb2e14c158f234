#include "platform/hinter-posix.h"

#include <fcntl.h>

#include <system_error>
#include <utility>

#include "platform/io-posix.h"

namespace platform {

namespace {

// What the kernel is asked to read of each file: a big one waits for its turn.
constexpr off_t kHintBytes = 1 << 20;

}  // namespace

std::unique_ptr<Hinter> Hinter::Make() {
    std::unique_ptr<Hinter> hinter(new Hinter);
    try {
        hinter->thread_ = std::thread([h = hinter.get()] { h->Run(); });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return hinter;
}

Hinter::~Hinter() {
    {
        std::lock_guard<std::mutex> lock(guard_);
        waiting_.clear();
        stopping_ = true;
    }
    asked_.notify_one();
    thread_.join();
}

void Hinter::Ask(int dir, std::vector<std::string> names) {
    {
        std::lock_guard<std::mutex> lock(guard_);
        for (std::string& name : names) waiting_.emplace_back(dir, std::move(name));
    }
    asked_.notify_one();
}

void Hinter::Drain() {
    std::unique_lock<std::mutex> lock(guard_);
    waiting_.clear();
    idle_.wait(lock, [this] { return !busy_; });
}

void Hinter::Run() {
    std::unique_lock<std::mutex> lock(guard_);
    for (;;) {
        asked_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        const auto [dir, name] = std::move(waiting_.front());
        waiting_.pop_front();
        busy_ = true;
        lock.unlock();
        // O_NONBLOCK so that a pipe under a file's name cannot hang it.
        Fd file(::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (file.valid()) ::posix_fadvise(file.get(), 0, kHintBytes, POSIX_FADV_WILLNEED);
        file.Close();
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

}  // namespace platform
