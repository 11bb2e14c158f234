#include "app/activity_log.h"

#include "platform/unicode.h"
#include "support/log_writer.h"
#include "support/registry_store.h"

namespace app {

namespace {

// A tab shows as the blank it is, and breaks no line.
bool BreaksOrHides(char16_t c) {
    return (c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Appends line to the day's file in the log folder of the settings, or where
// that fails to the emergency one.
support::Destino ToDaysFile(const std::u16string& line) {
    return support::EscribeLogDestino(support::LeeDirBitacora() + u"\\" + u"ZeriDiradu", line);
}

}  // namespace

std::u16string OneLine(std::u16string_view text) {
    std::u16string line;
    line.reserve(text.size());
    for (char16_t unit : text) {
        // A name's control character arrives as the stand-in it has there.
        const char16_t c = platform::ControlStoodInFor(unit).value_or(unit);
        if (!BreaksOrHides(c)) {
            line += unit;
            continue;
        }
        static constexpr char16_t kHex[] = u"0123456789ABCDEF";
        line += u"<U+";
        for (int shift = 12; shift >= 0; shift -= 4) line += kHex[(c >> shift) & 0xF];
        line += u'>';
    }
    return line;
}

void ActivityLog::FileOnly(const std::u16string& line) noexcept {
    if (!fileLogging_) return;
    try {
        ToDaysFile(OneLine(line));
    } catch (...) {
    }
}

bool ActivityLog::log1(const std::u16string& astr) {
    const std::u16string line = OneLine(astr);
    lines_.push_back(line);
    bool dropped = lines_.size() > kMaxLines;
    if (dropped) lines_.pop_front();
    if (observer_) observer_(line, dropped);
    if (!fileLogging_) return true;
    return ToDaysFile(line) != support::Destino::kNinguno;
}

}  // namespace app
