#pragma once

#include <QTranslator>
#include <string>

class QApplication;

namespace qtui {

// The toolkit's own texts (dialog buttons, the error box's) in Spanish where
// its translations are installed, in English otherwise: a program in Spanish,
// whatever language the system speaks. texts must outlive application.
void UseSpanishTexts(QApplication& application, QTranslator& texts);

// The error box: the error icon and one OK button, over the active window.
void ShowErrorBox(const std::u16string& title, const std::u16string& text);

}  // namespace qtui
