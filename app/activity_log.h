#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace app {

// The line for a file of a batch that is there but cannot be reached by its name.
inline constexpr char16_t kLineaInalcanzable[] = u"No se puede abrir ";

// The line for a subfolder a batch leaves out because it has walked that folder already (a link leads back).
inline constexpr char16_t kLineaYaRecorrida[] = u"Carpeta ya recorrida, se omite ";

// text with each character that would break its line or not show written
// out as "<U+XXXX>": the C0 controls but the tab, and the C1 ones (also as
// the stand-in a name has for one), DEL, and the line and paragraph
// separators. A name that holds one still makes one line, and shows what it
// holds; no Windows name holds "<".
std::u16string OneLine(std::u16string_view text);

// The visible log and the daily file behind it. The window shows the lines;
// the batch companion prints them.
class ActivityLog {
public:
    static constexpr std::size_t kMaxLines = 2000;

    // Told of every line as it is shown, before it goes to the file;
    // oldestDropped says the first line went to keep the bound.
    using Observer = std::function<void(const std::u16string& line, bool oldestDropped)>;

    void SetObserver(Observer observer) { observer_ = std::move(observer); }

    // Off for a run that must leave no trace: lines are shown only, and
    // neither the day's file nor the settings are touched. On at first.
    void SetFileLogging(bool on) { fileLogging_ = on; }

    // Shows astr, as OneLine writes it, at the end of the list (the oldest
    // line goes past the bound, the last one is selected), then appends it to
    // the day's file in the log folder of the settings. Errors of the file or the settings go on to the
    // caller; the line is shown by then. False when the line is in no file:
    // neither the day's nor the emergency one took it.
    bool log1(const std::u16string& astr);

    // Appends line, as OneLine writes it, to the day's file alone, neither
    // shown nor told: for the error that ends a batch, beside the box or the
    // standard error that tell it. The file failing as well is left unsaid;
    // the error line follows is the one told.
    void FileOnly(const std::u16string& line) noexcept;

    const std::deque<std::u16string>& Lines() const { return lines_; }

    // The selected line's index, -1 while the list is empty.
    int Selected() const { return static_cast<int>(lines_.size()) - 1; }

private:
    std::deque<std::u16string> lines_;
    Observer observer_;
    bool fileLogging_ = true;
};

}  // namespace app
