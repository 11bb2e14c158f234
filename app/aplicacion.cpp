#include "app/aplicacion.h"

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

void Aplicacion::ShowException(const std::exception& error) { display_(title_, ErrorBoxText(platform::MessageOf(error))); }

}  // namespace app
