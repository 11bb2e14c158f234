/*
 * Runs a modal file dialog from an app::OpenDialog and gives the choice back as a program path.
 * Filters, folder and proposed name are all set before exec. Cancelling gives no value, whereas a
 * choice without a program path raises an IoError.
 */
#include "ui-qt/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/native_path.h"
#include "support/path_text.h"

namespace qtui {

namespace {

// "XML|*.xml|PDF|*.pdf" as the toolkit's "XML (*.xml)", "PDF (*.pdf)".
QStringList NameFilters(const std::u16string& filter) {
    QStringList parts = QString::fromStdU16String(filter).split(u'|');
    QStringList filters;
    // Parts are taken in pairs, and an odd one at the end is left out: "XML|*.xml;*.xsl" gives
    // "XML (*.xml *.xsl)", while an empty filter gives none.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        filters.append(parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')');
    }
    return filters;
}

}  // namespace

std::optional<std::u16string> RunFileDialog(QWidget* parent, const app::OpenDialog& settings) {
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters = NameFilters(settings.Filter);
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1, so 2 selects filters[1]; an index out of range leaves the
    // dialog's own selection.
    if (settings.FilterIndex >= 1 && settings.FilterIndex <= filters.size()) {
        dialog.selectNameFilter(filters[settings.FilterIndex - 1]);
    }
    std::optional<std::string> folder = platform::NativePath(settings.InitialDir);
    if (!settings.InitialDir.empty() && folder && platform::DirectoryExists(settings.InitialDir)) {
        // The folder itself, not the drive link it is reached through, which
        // the user never typed.
        QString shown = QDir(QString::fromStdString(*folder)).canonicalPath();
        // canonicalPath is empty when the folder cannot be resolved; the dialog then keeps its
        // default folder.
        if (!shown.isEmpty()) dialog.setDirectory(shown);
    }
    dialog.selectFile(QString::fromStdU16String(support::FileNameOfPath(settings.FileName)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    std::optional<std::u16string> chosen = platform::ProgramPath(dialog.selectedFiles().first().toStdString());
    if (!chosen) throw platform::IoError(platform::kErrorPathNotFound);
    return chosen;
}

}  // namespace qtui
