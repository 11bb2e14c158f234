#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace platform {

// Which of the program's operations failed, where the code alone does not
// tell it: a read of a file and an append to the log both meet a missing
// path, and a date that cannot be kept has no system code at all.
enum class ErrorClass {
    kOther,
    kIo,          // a file appended to, a folder entered or flushed (IoError)
    kFileOpen,    // a whole file opened to read it
    kFileCreate,  // a whole file opened to write it anew
    kStreamRead,
    kStreamWrite,
    kNoMapping,   // text that does not decode, or that a file cannot carry
    kDateEncode,  // a last-write time the MS-DOS format cannot hold
    kRegistry,    // a setting that cannot be stored, or is not a text
};

// The one error kind the program raises: the message shown, and beside it
// the Windows system error code of the failure, the path it was on, where
// there are such, and the class of operation that failed. Callers tell
// failures apart by the code; the message is for people. When the layer raises and when it returns a failure: ARCHITECTURE.md.
class Error : public std::exception {
public:
    explicit Error(std::u16string message, unsigned code = 0, std::u16string path = {},
                   ErrorClass errorClass = ErrorClass::kOther);
    // A message of its own for an error caught, keeping that one's code, path
    // and class (none when it was not ours).
    Error(std::u16string message, const std::exception& cause);

    const std::u16string& message() const noexcept { return message_; }
    // 0 when no system code is behind the error.
    unsigned code() const noexcept { return code_; }
    // Empty when the failure was on no path of its own.
    const std::u16string& path() const noexcept { return path_; }
    ErrorClass errorClass() const noexcept { return class_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    std::u16string message_;
    unsigned code_;
    std::u16string path_;
    ErrorClass class_;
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
    kErrorLockViolation = 33,
    kErrorDiskFull = 112,
    kErrorInvalidName = 123,
    kErrorFilenameTooLong = 206,
    kErrorDirectory = 267,
    kErrorNoUnicodeTranslation = 1113,
};

// The message an I/O error carries for a Windows system error code.
std::u16string IoErrorText(unsigned code);

// The error a failed file operation raises.
Error IoError(unsigned code, std::u16string_view path = {});

// The system's own text for a code, without its final full stop, as the
// toolkit's file streams quote it.
std::u16string SystemErrorText(unsigned code);

// What opening a whole file to read it, or to write it anew, raises when the
// system refuses.
Error FileOpenError(std::u16string_view path, unsigned code);
Error FileCreateError(std::u16string_view path, unsigned code);

// A read or a write of a whole file that failed part way.
Error FileReadError(std::u16string_view path, unsigned code);
Error FileWriteError(std::u16string_view path, unsigned code);

// Bytes that do not decode in a file's encoding, or text it cannot carry
// (code 1113).
Error NoMappingError();

// A last-write time outside the MS-DOS years, or none at all, where a date-time
// value was to be made of it.
Error DateEncodeError();

}  // namespace platform
