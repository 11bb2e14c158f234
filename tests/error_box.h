#pragma once

#include <string>

#include "app/explicacion.h"
#include "platform/error.h"
#include "platform/unicode.h"

// What the error box says: the message as the box gives it (full stop and
// all), then, after a blank line, what to do for an error of that class and
// code.
inline std::string ErrorBox(const std::string& message, platform::ErrorClass errorClass, unsigned code = 0) {
    return message + "\n\n" + platform::ToUtf8Lossy(app::Explicacion(errorClass, code));
}
