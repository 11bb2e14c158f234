#include "app/aplicacion.h"

#include "app/explicacion.h"
#include "platform/error.h"
#include "platform/program_file.h"

namespace app {

std::u16string ErrorBoxText(const std::u16string& message) {
    if (!message.empty() && message.back() > u'.') return message + u".";
    return message;
}

namespace {

std::u16string WithoutExtension(std::u16string name) {
    std::size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

Aplicacion::Aplicacion(ErrorDisplay display)
    : display_(std::move(display)), title_(WithoutExtension(platform::ProgramFileName())) {}

// The sentence for the office after a blank line, apart from the message
// that the system's own box would show.
void Aplicacion::ShowException(const std::exception& error) {
    display_(title_, ErrorBoxText(platform::MessageOf(error)) + u"\n\n" + Explicacion(error));
}

}  // namespace app
