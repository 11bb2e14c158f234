#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace platform {

// The one error kind the program raises: it carries a message and nothing else.
// When the layer raises and when it returns a failure: ARCHITECTURE.md.
class Error : public std::exception {
public:
    explicit Error(std::u16string message);

    const std::u16string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    std::u16string message_;
    std::string utf8_;
};

// The message of any error: ours as it is, running out of memory as "Out of
// memory", any other's what() read as UTF-8, else in the ANSI code page, so no
// message is lost.
std::u16string MessageOf(const std::exception& error);

// Windows system error codes the layer reports.
enum : unsigned {
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorTooManyOpenFiles = 4,
    kErrorAccessDenied = 5,
    kErrorSharingViolation = 32,
    kErrorDiskFull = 112,
    kErrorInvalidName = 123,
    kErrorFilenameTooLong = 206,
    kErrorDirectory = 267,
    kErrorNoUnicodeTranslation = 1113,
};

// The message an I/O error carries for a Windows system error code.
std::u16string IoErrorText(unsigned code);

// The error a failed file operation raises.
Error IoError(unsigned code);

// The system's own text for a code, without its final full stop, as the
// toolkit's file streams quote it.
std::u16string SystemErrorText(unsigned code);

// What opening a whole file to read it, or to write it anew, raises when the
// system refuses.
Error FileOpenError(std::u16string_view path, unsigned code);
Error FileCreateError(std::u16string_view path, unsigned code);

// A write that stopped short.
Error FileWriteError();

// Bytes that do not decode in a file's encoding, or text it cannot carry.
Error NoMappingError();

}  // namespace platform
