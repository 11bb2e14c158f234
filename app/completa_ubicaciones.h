#pragma once

#include <string>

#include "app/decision_ubicaciones.h"
#include "app/lote.h"
#include "platform/folder.h"

namespace app {

// For one invoice file, as one read of it found it, in the batch lote: true
// when every SAT namespace it uses has the location of its schema, or was
// given it (the file rewritten by lote with only the edits changed and its
// time put back); false, with the reason as its line, when it is left as it
// is. In a simulation, a file that would be completed is only reported.
// lector decides, with the memory of the batch's earlier invoices.
bool CompletaUbicaciones(const std::u16string& afn, platform::FileRead read, Lote& lote, LectorUbicaciones& lector);

// The completing command over one folder, as the batch lote (see
// Lote::Recorre).
void CompletaCarpeta(Lote& lote, const std::u16string& carpeta, bool recurse);

}  // namespace app
