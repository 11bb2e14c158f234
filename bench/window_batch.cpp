// The correction command through the window, as a user starts it: the window
// on the toolkit's offscreen platform, a folder typed into the edit and a
// click on "Aplicar correccion ". Prints how long the click took.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

#include "app/aplicacion.h"
#include "platform/prefix-posix.h"
#include "platform/unicode.h"
#include "support/registry_store.h"
#include "ui-qt/qt_window.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: window_batch PREFIX_FOLDER XML_FOLDER\n", stderr);
        return 2;
    }
    platform::StartUpInPrefix(argv[1]);
    support::IniciaModosReg();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication toolkit(qtArgc, argv);
    bool failed = false;
    app::Aplicacion application([&](const std::u16string&, const std::u16string& text) {
        std::fprintf(stderr, "%s\n", platform::ToUtf8Lossy(text).c_str());
        failed = true;
    });
    qtui::QtWindow window(application, [](const app::OpenDialog&) { return std::nullopt; });
    window.show();
    QApplication::processEvents();
    window.EdDir->setText(QString::fromUtf8(argv[2]));
    QElapsedTimer click;
    click.start();
    // Posted, so the click reaches the window through the application object
    // as a real one does.
    QMetaObject::invokeMethod(window.Button1, &QAbstractButton::click, Qt::QueuedConnection);
    QApplication::processEvents();
    std::printf("click_ms %lld\n", static_cast<long long>(click.elapsed()));
    return failed ? 1 : 0;
}
