/*
 * Gives the toolkit's own texts in Spanish and shows a modal error box. Once UseSpanishTexts has
 * installed the translator, the toolkit's lookups go through translate, which rewords the result
 * each time.
 */
#include "ui-qt/toolkit.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QRegularExpression>

namespace qtui {

QString SpanishTexts::translate(const char* context, const char* source, const char* disambiguation, int n) const {
    QString text = QTranslator::translate(context, source, disambiguation, n);
    static const QRegularExpression fichero(QStringLiteral("\\b([Ff])ichero(s?)\\b"));
    // Each pass searches the changed text afresh and ends because the replacement no longer
    // matches: "Ficheros" captures "F" and "s" and becomes "Archivos". A text without a
    // translation has no match and is returned as it came.
    for (QRegularExpressionMatch found = fichero.match(text); found.hasMatch(); found = fichero.match(text)) {
        const QString archivo = (found.captured(1) == u'F' ? QStringLiteral("Archivo") : QStringLiteral("archivo")) +
                                found.captured(2);
        text.replace(found.capturedStart(), found.capturedLength(), archivo);
    }
    return text;
}

void UseSpanishTexts(QApplication& application, SpanishTexts& texts) {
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
