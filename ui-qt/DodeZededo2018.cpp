// The program: the window over the correction and the organizer.
#include <QApplication>
#include <exception>
#include <optional>

#include "app/aplicacion.h"
#include "app/startup.h"
#include "platform/error.h"
#include "ui-qt/qt_window.h"
#include "ui-qt/toolkit.h"

int main(int argc, char** argv) {
    std::optional<platform::Error> startupError;
    try {
        app::Arranque();
    } catch (const std::exception& error) {
        startupError.emplace(platform::MessageOf(error));
    }
    QApplication toolkit(argc, argv);
    qtui::SpanishTexts texts;
    qtui::UseSpanishTexts(toolkit, texts);
    app::Aplicacion application(qtui::ShowErrorBox);
    if (startupError) {
        // Nothing can be read or logged without the layer.
        application.ShowException(*startupError);
        return 1;
    }
    qtui::QtWindow FZeriDiradu(application);
    FZeriDiradu.show();
    return toolkit.exec();
}
