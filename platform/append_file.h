#pragma once

#include <memory>
#include <string_view>

namespace platform {

// A text file opened for appending. While it is open this process alone may
// write it (others may read). Another writer holding it is waited for
// (held_file.h); still held then, the open raises the sharing error.
// Failures raise the I/O error of their Windows code, with the path.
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
    struct Open;  // what the backend holds of the open file
    std::unique_ptr<Open> open_;
};

}  // namespace platform
