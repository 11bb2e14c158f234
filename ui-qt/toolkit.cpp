#include "ui-qt/toolkit.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>

namespace qtui {

void UseSpanishTexts(QApplication& application, QTranslator& texts) {
    if (texts.load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        application.installTranslator(&texts);
    }
}

void ShowErrorBox(const std::u16string& title, const std::u16string& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromStdU16String(title), QString::fromStdU16String(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

}  // namespace qtui
