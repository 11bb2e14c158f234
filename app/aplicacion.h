#pragma once

#include <exception>
#include <functional>
#include <string>

namespace app {

// The message an error box shows: a full stop is added when the last
// character comes after "." in character order.
std::u16string ErrorBoxText(const std::u16string& message);

// The application object's part that is the program's own: an error that
// leaves an event handler is handed here, in one place, and shown in an
// error box, its message and below it what to do; the program goes on. Each
// front-end gives the box.
class Aplicacion {
public:
    // Shows one error box with the error icon and one OK button: the title
    // and the message as they are to appear.
    using ErrorDisplay = std::function<void(const std::u16string& title, const std::u16string& text)>;

    explicit Aplicacion(ErrorDisplay display);

    void ShowException(const std::exception& error);

private:
    ErrorDisplay display_;
    std::u16string title_;  // the program file's name without its extension
};

}  // namespace app
