#pragma once

#include <string>

#include "app/activity_log.h"
#include "app/decision_tfd.h"
#include "app/lote.h"
#include "platform/folder.h"
#include "platform/text_list.h"

namespace app {

// The stamp correction's state: the text list and the text examined. The
// window owns one for its life; the batch companion owns one for its run.
// Calls must not overlap.
class CorreccionTfd {
public:
    // Lines of a file corrected alone go to log.
    explicit CorreccionTfd(ActivityLog& log) : log_(log) {}

    // For one invoice file: true when its stamp carries the schema location
    // or was given it (the file rewritten, its time put back); false, with the
    // reason logged, when it cannot be repaired. Errors go on to the caller.
    bool Correccion1803(const std::u16string& afn);

    // The same for the file as one read of it found it (see
    // platform::FileRead), one of the batch lote: the repair and the line
    // are lote's to put in place and to log. In a simulation, a file that
    // would be repaired is only reported as such and counted as done.
    bool Correccion1803(const std::u16string& afn, platform::FileRead read, Lote& lote);

    platform::TextList datos;
    std::u16string bufs;

private:
    ActivityLog& log_;
};

// The correction command over one folder, as the batch lote (see
// Lote::Recorre). An error that ends the batch leaves the invoice it met in
// lote.Factura().
void CorrigeCarpeta(CorreccionTfd& correccion, Lote& lote, const std::u16string& carpeta, bool recurse = false);

}  // namespace app
