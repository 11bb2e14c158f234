#pragma once

// Private to the layer's POSIX files: files named to the kernel ahead of
// their turn, from a thread of their own.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// One thread that opens files and asks the kernel to read their first bytes
// into its cache, then closes them: whoever reads them at their turn then
// waits for neither their look-up nor their bytes. It holds no lock and
// keeps nothing of what it opened.
class Hinter {
public:
    // Nothing where no thread can be started.
    static std::unique_ptr<Hinter> Make();
    ~Hinter();
    Hinter(const Hinter&) = delete;
    Hinter& operator=(const Hinter&) = delete;

    // Names each of names, in the folder open as dir, after those asked for before.
    void Ask(int dir, std::vector<std::string> names);

    // Forgets what is not named yet, and waits for the one being named: dir
    // may be closed then.
    void Drain();

private:
    Hinter() = default;
    void Run();

    std::mutex guard_;
    std::condition_variable asked_, idle_;
    std::deque<std::pair<int, std::string>> waiting_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace platform
