#include "app/activity_log.h"

#include "support/log_writer.h"
#include "support/registry_store.h"

namespace app {

bool ActivityLog::log1(const std::u16string& astr) {
    lines_.push_back(astr);
    bool dropped = lines_.size() > kMaxLines;
    if (dropped) lines_.pop_front();
    if (observer_) observer_(astr, dropped);
    if (!fileLogging_) return true;
    return support::EscribeLogDestino(support::LeeDirBitacora() + u"\\" + u"ZeriDiradu", astr) !=
           support::Destino::kNinguno;
}

}  // namespace app
