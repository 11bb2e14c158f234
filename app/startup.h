#pragma once

#include <string>

namespace app {

// The line the window logs when it is created.
inline constexpr char16_t kLineaInicio[] = u"Correccion tfd   : xsi:schemaLocation 180305 ";

// What runs before any window or batch: the platform layer is made ready,
// then the registry view is detected and remembered.
void Arranque();

}  // namespace app
