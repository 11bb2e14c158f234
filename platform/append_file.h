#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

namespace platform {

// A text file opened for appending. While it is open this process alone may
// write it (others may read). Another writer holding it is waited for, up to
// two seconds in short sleeps, since such a hold lasts one line; still held
// then, the open raises the sharing error. Failures raise the I/O error of
// their Windows code, with the path.
class AppendFile {
public:
    // Opens path for appending, creating it empty when it does not exist. An
    // existing file is never emptied; a read-only one is refused.
    explicit AppendFile(std::u16string_view path);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // All of bytes, or an error; part of them may stand in the file by then.
    void Write(std::string_view bytes);

    // Closes; raises when closing reports an error. Closing twice is harmless.
    void Close();

private:
    // Calls attempt until it takes the file (true) or raises, pausing while
    // another writer holds it (false); raises the sharing error once the
    // wait is over. The one loop both backends wait in.
    static void WaitWhileHeld(std::u16string_view path, const std::function<bool()>& attempt);

    struct Open;  // what the backend holds of the open file
    std::unique_ptr<Open> open_;
};

// The time the wait for a held file goes by, and its pauses: the system's
// steady clock and sleep, unless a test puts its own in their place.
class HeldFileWait {
public:
    virtual ~HeldFileWait() = default;
    virtual std::chrono::steady_clock::time_point Now() = 0;
    virtual void Sleep(std::chrono::milliseconds pause) = 0;
};

// nullptr puts the system's back.
void SetHeldFileWait(HeldFileWait* wait);

}  // namespace platform
