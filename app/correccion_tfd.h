#pragma once

#include <string>

#include "app/activity_log.h"
#include "platform/text_list.h"

namespace app {

// The stamp correction: its patterns, the text list and the text examined.
// A file read byte for byte or as UTF-8 is decided on its bytes; only one to
// repair, or one in UTF-16, goes through the text list into bufs. The window
// owns one for its life; the batch companion owns one for its run. Calls
// must not overlap.
class CorreccionTfd {
public:
    // Sets the patterns and makes the text list; lines go to log.
    explicit CorreccionTfd(ActivityLog& log);

    // For one invoice file: true when its stamp carries the schema location
    // or was given it (the file rewritten, its time put back); false, with the
    // reason logged, when it cannot be repaired. Errors go on to the caller.
    bool Correccion1803(const std::u16string& afn);

    // While on, a file that would be repaired is only reported as such and
    // counted as done: nothing is written, its time not touched.
    void SetSimulation(bool on) { simulation_ = on; }
    bool Simulating() const { return simulation_; }

    std::u16string sBuscar;
    std::u16string sBuscar1;
    std::u16string sInsertar;
    std::u16string SVersion;
    std::u16string SVersionm;
    std::u16string SVersion11;
    platform::TextList datos;
    std::u16string bufs;

private:
    // Inserts the attribute after the opening at p in bufs, saves, puts t
    // back, then logs the repair.
    bool Repair(const std::u16string& afn, std::size_t p);

    ActivityLog& log_;
    bool simulation_ = false;
};

// The correction command over one folder: every "*.xml" file of it (of its
// subfolders too when recurse), a line for each one that cannot be reached,
// then the summary line with both counts and the folder as given. Unless
// simulating, it first removes from each folder it walks the temporary files
// that killed rewrites left there. While a
// file is checked, *checking (when given) holds its path, so that an error
// that ends the batch can be told with the invoice it met.
void CorrigeCarpeta(CorreccionTfd& correccion, ActivityLog& log, const std::u16string& carpeta,
                    bool recurse = false, std::u16string* checking = nullptr);

}  // namespace app
