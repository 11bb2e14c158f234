#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/activity_log.h"
#include "platform/folder.h"
#include "platform/whole_file.h"
#include "support/file_helpers.h"
#include "support/folder_walker.h"

namespace app {

// The line for an invoice a batch that goes on past errors leaves as it was,
// before its path, then ": " and the error.
inline constexpr char16_t kLineaOmitida[] = u"Se omite por error ";
// What a simulation says of an invoice the real run would leave so, or stop at.
inline constexpr char16_t kLineaSeOmitiria[] = u"Se omitiria por error ";
inline constexpr char16_t kLineaSeDetendria[] = u"Se detendria por error en ";

// A correction batch's effects, owned in one place: the repairs waiting to
// be put in place a chunk at a time, the lines held back until the repairs
// before them are in place (so the lines keep the order of the files, and
// none claims a repair not yet made), the invoice an error met, and how many
// things the batch did that others may see. It is the walk's observer.
class Lote : public support::WalkObserver {
public:
    // Told how far the walk has come in the folder it is in: done of the
    // total files of that folder counted so far, from 0 as it is listed.
    using Avance = std::function<void(std::size_t done, std::size_t total)>;

    // A simulation shows what would be done and writes nothing; avance, where
    // given, hears of every file counted.
    Lote(ActivityLog& log, bool simulating, Avance avance = {});
    // Repairs still waiting are abandoned: their invoices stay as they were,
    // and no line claims them.
    ~Lote() override;
    Lote(const Lote&) = delete;
    Lote& operator=(const Lote&) = delete;

    bool Simulating() const { return simulating_; }

    // From now on an error of an invoice's own (it cannot be read, loaded or
    // written, its time cannot be kept) leaves that invoice as it was, with a
    // line, and the batch goes on; an error of the log, or of putting
    // repairs in place, still ends it.
    void SeguirTrasErrores() { seguir_ = true; }

    // The invoices left so, or in a simulation the ones the real run would
    // leave or stop at.
    std::size_t Omitidas() const { return omitidas_; }

    // The walk takes only the file of that name in the folder it is given,
    // not its subfolders: an invoice named instead of its folder.
    void SoloLaFactura(std::u16string nombre) { soloFactura_ = std::move(nombre); }

    // Runs check, the check of the invoice afn. An error it raises first puts
    // in place the repairs waiting before it, each with its line (an error
    // of theirs then comes first). Then it ends the batch, leaving the
    // invoice it met in Factura; or, going on past errors or simulating, the
    // invoice is left with a line and counts as not done.
    template <typename Check>
    bool Comprueba(const std::u16string& afn, Check check) {
        factura_ = afn;
        try {
            const bool done = check();
            factura_.clear();
            return done;
        } catch (...) {
            // The invoices before this one come first: theirs is the error, if any.
            Completa();
            if ((!seguir_ && !simulating_) || bitacoraFallida_) throw;
            Omite(afn, std::current_exception());
            return false;
        }
    }

    // The batch over one folder: check decides every "*.xml" file of it (of
    // its subfolders too when recurse) as a read of it found it, a line goes
    // for each one that cannot be reached, then the summary line with both
    // counts and the folder as given. Unless simulating, it first removes
    // from each folder it walks the temporary files that killed rewrites
    // left there.
    using Comprobacion = std::function<bool(const std::u16string& afn, platform::FileRead read)>;
    void Recorre(const std::u16string& carpeta, bool recurse, const Comprobacion& check);

    // A line about the invoice afn (none for a line about none): shown and
    // logged now, or after the repairs waiting. A line that reaches neither
    // the day's log nor the emergency file ends the batch.
    void Linea(const std::u16string& line, const std::u16string& afn = {});

    // The repair of the invoice afn: bytes take its place with the time t,
    // unless it changed since it was read as version; its line is logged
    // once it is in place. Refusals raise as RewriteWholeFile's do.
    void Repara(const std::u16string& afn, std::string_view bytes, support::FechaHora t,
                const std::optional<platform::FileVersion>& version, std::u16string line) {
        Repara(afn, std::span<const std::string_view>(&bytes, 1), t, version, std::move(line));
    }
    // The same with the new bytes in pieces, one after the other.
    void Repara(const std::u16string& afn, std::span<const std::string_view> pieces, support::FechaHora t,
                const std::optional<platform::FileVersion>& version, std::u16string line);

    // Puts the waiting repairs in place, in order, each followed by its line
    // and the waiting lines after it. The first repair that cannot be put in
    // place, or line that cannot be logged, raises its error and is left in
    // Factura; the repairs after it are abandoned, and no line after it is
    // logged.
    void Completa();

    // The invoice the error that ended the batch met; empty for none.
    const std::u16string& Factura() const { return factura_; }

    void Unreachable(const std::u16string& path) override;
    void MetAgain(const std::u16string& path) override;
    void Entering(const std::u16string& folder, const platform::Folder& held) override;
    void Listed(const std::u16string& folder, std::size_t files) override;
    void Counted(const std::u16string& path) override;
    void FolderDone(const std::u16string& folder) override;
    std::uint64_t Visible() const override { return visible_; }

private:
    // A line waiting; a repair's waits for its invoice to be put in place.
    struct Waiting {
        std::u16string line;
        std::u16string afn;
        bool repair;
    };

    // Shows and logs line now.
    void Show(const std::u16string& line, const std::u16string& afn);

    // The line for the invoice afn, left as it was by error; an error that
    // is none of the program's is raised again.
    void Omite(const std::u16string& afn, std::exception_ptr error);

    // Whether the disk of afn has room for a chunk beside bytes more.
    bool RoomToChunk(const std::u16string& afn, std::size_t bytes) const;

    ActivityLog& log_;
    const bool simulating_;
    bool seguir_ = false;
    std::u16string soloFactura_;
    std::size_t omitidas_ = 0;
    // A line reached no file: nothing the batch does is logged any more.
    bool bitacoraFallida_ = false;
    Avance avance_;
    // Of the folder last listed.
    std::size_t files_ = 0;
    std::size_t counted_ = 0;
    platform::RewriteBatch chunk_;
    std::vector<Waiting> waiting_;
    std::u16string factura_;
    std::uint64_t visible_ = 0;
};

}  // namespace app
