// The program: the window over the correction and the organizer.
#include <exception>
#include <optional>
#include <string>

#include "app/ZUvozAviraz2018.h"
#include "app/aplicacion.h"
#include "app/startup.h"
#include "platform/error.h"

int main(int argc, char** argv) {
    std::optional<platform::Error> startupError;
    try {
        app::Arranque();
    } catch (const std::exception& error) {
        startupError.emplace(platform::MessageOf(error));
    }
    app::Aplicacion application(argc, argv);
    if (startupError) {
        // Nothing can be read or logged without the layer.
        application.ShowException(*startupError);
        return 1;
    }
    app::ZURuziRadira FZeriDiradu(application);
    FZeriDiradu.show();
    return application.exec();
}
