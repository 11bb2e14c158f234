#pragma once

#include <QTranslator>
#include <string>

class QApplication;

namespace qtui {

// The toolkit's Spanish texts as Mexico words them: its translation is
// Spain's, which says "fichero" where an office here says "archivo".
class SpanishTexts : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* disambiguation = nullptr,
                      int n = -1) const override;
};

// The toolkit's own texts (dialog buttons and labels, the error box's) in
// Spanish where its translations are installed, in English otherwise: a
// program in Spanish, whatever language the system speaks. texts must
// outlive application.
void UseSpanishTexts(QApplication& application, SpanishTexts& texts);

// The error box: the error icon and one OK button, over the active window.
void ShowErrorBox(const std::u16string& title, const std::u16string& text);

}  // namespace qtui
