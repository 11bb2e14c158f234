#include "app/aplicacion.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>

#include "platform/error.h"

namespace app {

std::u16string ErrorBoxText(const std::u16string& message) {
    if (!message.empty() && message.back() > u'.') return message + u".";
    return message;
}

namespace {

void ShowErrorBox(const std::u16string& title, const std::u16string& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromStdU16String(title), QString::fromStdU16String(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

}  // namespace

Aplicacion::Aplicacion(int& argc, char** argv) : QApplication(argc, argv), display_(ShowErrorBox) {
    // A program in Spanish, whatever language the system speaks.
    if (toolkitTexts_.load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(&toolkitTexts_);
    }
}

void Aplicacion::ShowException(const std::exception& error) {
    std::u16string title = QFileInfo(applicationFilePath()).completeBaseName().toStdU16String();
    display_(title, ErrorBoxText(platform::MessageOf(error)));
}

}  // namespace app
