#include "app/lote.h"

#include <exception>
#include <string_view>
#include <utility>

#include "app/decision_tfd.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/number_text.h"
#include "support/log_writer.h"
#include "support/path_text.h"

namespace app {

namespace {

// The most repairs, and new bytes, a chunk holds: each holds its invoice and
// a temporary file open until it is put in place.
constexpr std::size_t kChunkFiles = 64;
constexpr std::size_t kChunkBytes = 32u << 20;

// The room a chunk leaves free on its disk beside its temporaries, for the
// lines logged as its repairs go in place (and whatever else writes there):
// on a disk with less, each repair goes alone, freeing the room of the file
// it replaces before its line.
constexpr std::uint64_t kRoomToSpare = 16u << 20;

}  // namespace

Lote::Lote(ActivityLog& log, bool simulating, Avance avance)
    : log_(log), simulating_(simulating), avance_(std::move(avance)) {}

Lote::~Lote() = default;

void Lote::Linea(const std::u16string& line, const std::u16string& afn) {
    if (waiting_.empty()) {
        Show(line, afn);
    } else {
        waiting_.push_back({line, afn, false});
    }
}

void Lote::Recorre(const std::u16string& carpeta, bool recurse, const Comprobacion& check) {
    int done = 0;
    int notDone = 0;
    const support::HeldOffset offset;
    try {
        // The folder as typed names the count; its files are named with one
        // separator before their names.
        support::ProcesaArchs(
            support::WithoutLastSeparator(carpeta), soloFactura_.empty() ? u"*.xml" : soloFactura_, done,
            [&](const std::u16string& path, support::FileAtTurn& file) {
                return Comprueba(path, [&] { return check(path, file.Read()); });
            },
            notDone, recurse && soloFactura_.empty(), *this);
    } catch (const std::exception& error) {
        // The day's log says why the batch ended, not only that its lines stop.
        log_.FileOnly(platform::MessageOf(error) + (factura_.empty() ? u"" : u" en " + factura_));
        throw;
    }
    Linea((simulating_ ? u"Se verificarian o corregirian " : u"Se verificaron o corrigieron ") +
          platform::DecimalText(done) + u" de " + platform::DecimalText(done + notDone) + u" archivos de la carpeta " +
          carpeta);
}

void Lote::Repara(const std::u16string& afn, std::span<const std::string_view> pieces, support::FechaHora t,
                  const std::optional<platform::FileVersion>& version, std::u16string line) {
    // The time goes with the content, so that no kill in between leaves the
    // repaired file with this run's time.
    const std::optional<platform::FileTime> time = support::FileTimeFor(t);
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    if (chunk_.Size() > 0 && !RoomToChunk(afn, size)) Completa();
    // False only beside waiting repairs, when the disk had no room for this
    // one: once they are in place, which frees the room of the files they
    // replace, it is taken alone or refused with its error.
    while (!chunk_.Add(afn, pieces, time, version)) Completa();
    // Logged only once in place: a save refused or cut short must not leave
    // a line that claims the repair.
    waiting_.push_back({std::move(line), afn, true});
    if (chunk_.Size() >= kChunkFiles || chunk_.Bytes() >= kChunkBytes) Completa();
}

void Lote::Completa() {
    if (waiting_.empty()) return;
    const std::vector<Waiting> waiting = std::exchange(waiting_, {});
    std::size_t next = 0;  // the first line not logged
    try {
        // Each repair is logged once in place, with the lines of the files
        // after it, before the next one goes: a line that cannot be logged
        // leaves no repair after it unsaid.
        chunk_.Commit([&](std::size_t) {
            ++visible_;
            do {
                Show(waiting[next].line, waiting[next].afn);
                ++next;
            } while (next < waiting.size() && !waiting[next].repair);
        });
    } catch (...) {
        // A repair not put in place, or one whose line was not logged.
        if (next < waiting.size()) factura_ = waiting[next].afn;
        throw;
    }
}

void Lote::Show(const std::u16string& line, const std::u16string& afn) {
    ++visible_;
    bool kept = false;
    try {
        kept = log_.log1(line);
    } catch (...) {
        bitacoraFallida_ = true;
        if (!afn.empty()) factura_ = afn;
        throw;
    }
    if (!kept) {
        bitacoraFallida_ = true;
        if (!afn.empty()) factura_ = afn;
        // Shown but in no file: the batch must not end as if all were done.
        throw platform::Error(u"La linea no quedo en la bitacora ni en " + std::u16string(support::kArchivoFatal) +
                              u": " + line);
    }
}

bool Lote::RoomToChunk(const std::u16string& afn, std::size_t bytes) const {
    const std::optional<std::uint64_t> free = platform::FreeBytes(support::FolderOfPath(afn));
    return free && *free >= bytes + kRoomToSpare;
}

void Lote::Omite(const std::u16string& afn, std::exception_ptr error) {
    std::u16string why;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        why = platform::MessageOf(e);
    }
    ++omitidas_;
    factura_.clear();
    const std::u16string_view linea = !simulating_ ? kLineaOmitida : seguir_ ? kLineaSeOmitiria : kLineaSeDetendria;
    Linea(std::u16string(linea) + afn + u": " + why, afn);
}

void Lote::Unreachable(const std::u16string& path) { Linea(kLineaInalcanzable + path); }

void Lote::MetAgain(const std::u16string& path) { Linea(kLineaYaRecorrida + path); }

void Lote::Entering(const std::u16string&, const platform::Folder& held) {
    // What killed rewrites left behind, in silence; a simulation writes nothing.
    if (!simulating_) held.RemoveStaleTemporaries();
}

void Lote::Listed(const std::u16string&, std::size_t files) {
    files_ = files;
    counted_ = 0;
    if (avance_) avance_(counted_, files_);
}

void Lote::Counted(const std::u16string&) {
    ++counted_;
    if (avance_) avance_(counted_, files_);
}

void Lote::FolderDone(const std::u16string&) { Completa(); }

}  // namespace app
