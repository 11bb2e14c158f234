#include "platform/error.h"

#include <new>
#include <optional>
#include <string>

#include "platform/codepage.h"
#include "platform/number_text.h"
#include "platform/unicode.h"

namespace platform {

Error::Error(std::u16string message, unsigned code, std::u16string path, ErrorClass errorClass)
    : message_(std::move(message)),
      code_(code),
      path_(std::move(path)),
      class_(errorClass),
      utf8_(ToUtf8Lossy(message_)) {}

Error::Error(std::u16string message, const std::exception& cause) : Error(std::move(message)) {
    if (const auto* ours = dynamic_cast<const Error*>(&cause)) {
        code_ = ours->code_;
        path_ = ours->path_;
        class_ = ours->class_;
    }
}

std::u16string MessageOf(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const Error*>(&error)) return ours->message();
    if (dynamic_cast<const std::bad_alloc*>(&error)) return u"Out of memory";
    std::optional<std::u16string> text = DecodeUtf8(error.what());
    return text ? *text : DecodeAnsi(error.what());
}

std::u16string IoErrorText(unsigned code) {
    switch (code) {
        case kErrorFileNotFound: return u"The specified file was not found";
        case kErrorTooManyOpenFiles: return u"Too many open files";
        case kErrorAccessDenied: return u"File access denied";
        default: return u"I/O error " + DecimalText(code);
    }
}

Error IoError(unsigned code, std::u16string_view path) {
    return Error(IoErrorText(code), code, std::u16string(path), ErrorClass::kIo);
}

std::u16string SystemErrorText(unsigned code) {
    switch (code) {
        case kErrorFileNotFound: return u"The system cannot find the file specified";
        case kErrorPathNotFound: return u"The system cannot find the path specified";
        case kErrorTooManyOpenFiles: return u"The system cannot open the file";
        case kErrorAccessDenied: return u"Access is denied";
        case kErrorSharingViolation:
            return u"The process cannot access the file because it is being used by another process";
        case kErrorDiskFull: return u"There is not enough space on the disk";
        case kErrorInvalidName: return u"The filename, directory name, or volume label syntax is incorrect";
        case kErrorDirectory: return u"The directory name is invalid";
        case kErrorNoUnicodeTranslation:
            return u"No mapping for the Unicode character exists in the target multi-byte code page";
        default: return u"System error " + DecimalText(code);
    }
}

Error FileOpenError(std::u16string_view path, unsigned code) {
    return Error(u"Cannot open file \"" + std::u16string(path) + u"\". " + SystemErrorText(code), code,
                 std::u16string(path), ErrorClass::kFileOpen);
}

Error FileCreateError(std::u16string_view path, unsigned code) {
    return Error(u"Cannot create file \"" + std::u16string(path) + u"\". " + SystemErrorText(code), code,
                 std::u16string(path), ErrorClass::kFileCreate);
}

Error FileReadError(std::u16string_view path, unsigned code) {
    return Error(u"Stream read error", code, std::u16string(path), ErrorClass::kStreamRead);
}

Error FileWriteError(std::u16string_view path, unsigned code) {
    return Error(u"Stream write error", code, std::u16string(path), ErrorClass::kStreamWrite);
}

Error NoMappingError() {
    return Error(SystemErrorText(kErrorNoUnicodeTranslation), kErrorNoUnicodeTranslation, {}, ErrorClass::kNoMapping);
}

Error DateEncodeError() { return Error(u"Invalid argument to date encode", 0, {}, ErrorClass::kDateEncode); }

}  // namespace platform
