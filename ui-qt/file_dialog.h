#pragma once

#include <optional>
#include <string>

#include "app/open_dialog.h"

class QWidget;

namespace qtui {

// The toolkit's file dialog over parent, for od1's settings. It opens on the
// real folder InitialDir names, proposes the name part of FileName and takes
// a name that does not exist, so confirming the proposed name picks the
// folder shown. The chosen file as a Windows path; raises when it lies on no
// drive.
std::optional<std::u16string> RunFileDialog(QWidget* parent, const app::OpenDialog& settings);

}  // namespace qtui
