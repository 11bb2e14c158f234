#pragma once

#include <exception>
#include <string>

#include "platform/error.h"

namespace app {

// What an office reads beside the text of an error that ended a batch: one
// sentence, in its words, on what happened and what to do. Told by the
// error's code and class, never by its message; an error without a sentence
// of its own gets the general one, so it is never empty.
std::u16string Explicacion(const std::exception& error);
std::u16string Explicacion(platform::ErrorClass errorClass, unsigned code);

}  // namespace app
