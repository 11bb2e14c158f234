#include "app/organizador_pdf.h"

#include "platform/number_text.h"
#include "platform/unicode.h"
#include "support/file_helpers.h"
#include "support/folder_walker.h"
#include "support/path_text.h"

namespace app {

bool OrganizarPdf(const std::u16string& afn) {
    std::chrono::year_month_day date = support::DecodeDate(support::LeeFechaArch(afn));
    std::u16string sub = NumAncho(static_cast<int>(date.year()), 4) + NumAncho(static_cast<unsigned>(date.month()), 2);
    std::u16string target = support::FolderOfPath(afn) + u"\\" + sub + u"\\" + support::FileNameOfPath(afn);
    return support::MueveArchivo(afn, target);
}

std::u16string NumAncho(long long n, int width) {
    std::u16string text = platform::DecimalText(n);
    if (width <= 0) return text;
    std::size_t size = static_cast<std::size_t>(width);
    if (text.size() > size) return text.substr(0, size);
    return std::u16string(size - text.size(), u'0') + text;
}

namespace {

// The organizer's walk tells only of the files it cannot reach.
class Inalcanzables : public support::WalkObserver {
public:
    explicit Inalcanzables(ActivityLog& log) : log_(log) {}
    void Unreachable(const std::u16string& path) override { log_.log1(kLineaInalcanzable + path); }

private:
    ActivityLog& log_;
};

}  // namespace

void OrganizaCarpeta(ActivityLog& log, const std::u16string& carpeta) {
    int moved = 0;
    int notMoved = 0;
    Inalcanzables unreachable(log);
    support::ProcesaArchs(carpeta, u"*.*", moved, OrganizarPdf, notMoved, false, unreachable);
    log.log1(u"Se organizaron  " + platform::DecimalText(moved) + u" de " + platform::DecimalText(moved + notMoved) +
             u" archivos");
}

}  // namespace app
