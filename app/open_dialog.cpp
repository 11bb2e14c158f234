#include "app/open_dialog.h"

namespace app {

bool OpenDialog::Execute() {
    std::optional<std::u16string> chosen = runner_(*this);
    if (!chosen) return false;
    FileName = *chosen;
    return true;
}

}  // namespace app
