#include "platform/startup.h"

#include <windows.h>

namespace platform {

bool TakeLayerOptions(std::vector<std::u16string>&) { return true; }

std::u16string LayerOptionsSynopsis() { return std::u16string(); }

std::u16string LayerOptionsUsage() { return std::u16string(); }

// A drive without a disk must answer with an error code, not a dialog box
// that waits for someone at a batch run.
void StartUp() { ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

}  // namespace platform
