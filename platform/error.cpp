#include "platform/error.h"

#include <string>

#include "platform/unicode.h"

namespace platform {

Error::Error(std::u16string message)
    : message_(std::move(message)), utf8_(ToUtf8Lossy(message_)) {}

std::u16string IoErrorText(unsigned code) {
    switch (code) {
        case kErrorFileNotFound: return u"The specified file was not found";
        case kErrorTooManyOpenFiles: return u"Too many open files";
        case kErrorAccessDenied: return u"File access denied";
        default: {
            std::string digits = std::to_string(code);
            return u"I/O error " + std::u16string(digits.begin(), digits.end());
        }
    }
}

Error IoError(unsigned code) { return Error(IoErrorText(code)); }

}  // namespace platform
