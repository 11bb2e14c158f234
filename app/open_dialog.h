#pragma once

#include <functional>
#include <optional>
#include <string>

namespace app {

// The window's open-file dialog: what it proposes, and the file chosen.
class OpenDialog {
public:
    // Shows the dialog for these settings: the chosen file as a Windows path,
    // nothing when the user cancels.
    using Runner = std::function<std::optional<std::u16string>(const OpenDialog& settings)>;

    explicit OpenDialog(Runner runner) : runner_(std::move(runner)) {}

    // True when the user confirmed; FileName then holds the chosen file's
    // full path.
    bool Execute();

    std::u16string FileName = u"tmp.xml";
    // Pairs of a description and a mask, every part ended by "|" but the last.
    std::u16string Filter = u"XML|*.xml|PDF|*.pdf|Todos|*.*";
    int FilterIndex = 1;  // counted from 1
    std::u16string InitialDir;

private:
    Runner runner_;
};

}  // namespace app
