#pragma once

#include <QApplication>
#include <QTranslator>
#include <exception>
#include <functional>
#include <string>

namespace app {

// The message an error box shows: a full stop is added when the last
// character comes after "." in character order.
std::u16string ErrorBoxText(const std::u16string& message);

// The application object. The toolkit's own texts (dialog buttons, the error
// box's) are in Spanish where its translations are installed, in English
// otherwise. An error that leaves an event handler is handed here by the
// handler's caller, in one place, and shown in an error box; the program goes
// on.
class Aplicacion final : public QApplication {
public:
    // Shows one error box: the title and the message as they are to appear.
    using ErrorDisplay = std::function<void(const std::u16string& title, const std::u16string& text)>;

    Aplicacion(int& argc, char** argv);

    // Tests answer the error box through this.
    void SetErrorDisplay(ErrorDisplay display) { display_ = std::move(display); }

    // The error box for error: the program file's name as its title, the
    // error icon, one OK button.
    void ShowException(const std::exception& error);

private:
    QTranslator toolkitTexts_;
    ErrorDisplay display_;
};

}  // namespace app
