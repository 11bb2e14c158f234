#pragma once

#include <string>
#include <vector>

namespace platform {

// The layer's own options on a batch program's command line, taken out of
// args before the program reads the rest; "--" ends them. The POSIX stand-in
// has "--prefijo FOLDER" (or "--prefijo=FOLDER"); Windows has none. False for
// one given without its value.
bool TakeLayerOptions(std::vector<std::u16string>& args);

// Their synopsis for a usage line (" [--prefijo CARPETA]"), and their lines
// for a usage text, each ended by "\n"; both empty where there are none.
std::u16string LayerOptionsSynopsis();
std::u16string LayerOptionsUsage();

// Readies the layer before anything else runs; raises when it cannot.
void StartUp();

}  // namespace platform
