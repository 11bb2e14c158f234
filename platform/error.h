#pragma once

#include <exception>
#include <string>

namespace platform {

// The one error kind the program raises: it carries a message and nothing else.
class Error : public std::exception {
public:
    explicit Error(std::u16string message);

    const std::u16string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    std::u16string message_;
    std::string utf8_;
};

// Windows system error codes the layer reports.
enum : unsigned {
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorTooManyOpenFiles = 4,
    kErrorAccessDenied = 5,
    kErrorSharingViolation = 32,
    kErrorDiskFull = 112,
    kErrorInvalidName = 123,
};

// The message an I/O error carries for a Windows system error code.
std::u16string IoErrorText(unsigned code);

// The error a failed file operation raises.
Error IoError(unsigned code);

}  // namespace platform
