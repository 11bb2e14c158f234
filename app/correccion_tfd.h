#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/activity_log.h"
#include "platform/folder.h"
#include "platform/text_list.h"
#include "platform/whole_file.h"
#include "support/file_helpers.h"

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
    // Repairs still waiting are abandoned: their invoices stay as they were.
    ~CorreccionTfd();
    CorreccionTfd(const CorreccionTfd&) = delete;
    CorreccionTfd& operator=(const CorreccionTfd&) = delete;

    // For one invoice file: true when its stamp carries the schema location
    // or was given it (the file rewritten, its time put back); false, with the
    // reason logged, when it cannot be repaired. Errors go on to the caller.
    bool Correccion1803(const std::u16string& afn);

    // The same for the file as one read of it found it (see platform::FileRead),
    // one of a batch: a repair may wait in the open chunk of repairs, and
    // every line after it waits with it, until the chunk is full, or
    // Completa(), or an error completes it.
    bool Correccion1803(const std::u16string& afn, platform::FileRead read);

    // Puts the waiting repairs in place, in order, each followed by its line
    // and the waiting lines after it. The first repair that cannot be put in
    // place, or line that cannot be logged, raises its error and names its
    // invoice (see SetChecking); the repairs not yet in place are abandoned,
    // their invoices as they were, and no line after it is logged.
    void Completa();

    // A line of the batch's, about file (when it is about one), logged after
    // every line waiting.
    void Linea(const std::u16string& line, const std::u16string& file = {});

    // While on, a file that would be repaired is only reported as such and
    // counted as done: nothing is written, its time not touched.
    void SetSimulation(bool on) { simulation_ = on; }
    bool Simulating() const { return simulation_; }

    // Whether a line was shown or a repair put in place since last asked.
    bool TakeSeen() { return std::exchange(seen_, false); }

    // Where an error that completing the chunk raises names its invoice;
    // nothing for nowhere.
    void SetChecking(std::u16string* checking) { checking_ = checking; }

    std::u16string sBuscar;
    std::u16string sBuscar1;
    std::u16string sInsertar;
    std::u16string SVersion;
    std::u16string SVersionm;
    std::u16string SVersion11;
    platform::TextList datos;
    std::u16string bufs;

private:
    // Inserts the attribute after the opening at p in bufs and adds the
    // file to the chunk, with t to be put back and the line to log once it is
    // in place.
    bool Repair(const std::u16string& afn, std::size_t p, support::FechaHora t);

    // The repaired invoice's bytes added to the chunk as Repair adds them.
    bool SaveRepair(const std::u16string& afn, const std::string& bytes, support::FechaHora t,
                    const std::optional<platform::FileVersion>& version);

    // Adds a repair to the chunk by add, which is false where the disk had
    // no room beside the repairs waiting (they are put in place first, and
    // it is tried again alone); its line then waits for it.
    bool Added(const std::u16string& afn, const std::function<bool()>& add);

    // A repair in the chunk, or a line after the first one.
    struct Waiting {
        std::u16string line;
        std::u16string file;  // the invoice it is about, if any
        bool repair;
    };

    // The most repairs, and new bytes, a chunk holds: each holds its invoice
    // and a temporary file open until it is put in place.
    static constexpr std::size_t kChunkFiles = 64;
    static constexpr std::size_t kChunkBytes = 32u << 20;

    struct Narrow;

    ActivityLog& log_;
    std::unique_ptr<Narrow> narrow_;
    bool simulation_ = false;
    bool seen_ = false;
    std::u16string* checking_ = nullptr;
    platform::RewriteBatch chunk_;
    std::vector<Waiting> waiting_;
};

// The correction command over one folder: every "*.xml" file of it (of its
// subfolders too when recurse), a line for each one that cannot be reached,
// then the summary line with both counts and the folder as given. Unless
// simulating, it first removes from each folder it walks the temporary files
// that killed rewrites left there. Repairs are put in place a chunk at a
// time (see Correccion1803), each folder's by the end of its files. While a
// file is checked, *checking (when given) holds its path, so that an error
// that ends the batch can be told with the invoice it met.
void CorrigeCarpeta(CorreccionTfd& correccion, ActivityLog& log, const std::u16string& carpeta,
                    bool recurse = false, std::u16string* checking = nullptr);

}  // namespace app
