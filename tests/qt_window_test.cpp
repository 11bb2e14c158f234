#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/aplicacion.h"
#include "platform/prefix-posix.h"
#include "platform/unicode.h"
#include "support/registry_store.h"
#include "tests/error_box.h"
#include "tests/prefix_test-posix.h"
#include "tests/stamp_texts.h"
#include "ui-qt/file_dialog.h"
#include "ui-qt/qt_window.h"

namespace fs = std::filesystem;

namespace {

const std::string kRepairable = Invoice(kOpening + kUuid);
const std::string kRepaired = Invoice(kOpening + " " + kAttribute + " " + kUuid);
const std::string kNoStamp = Invoice("");

std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

class WindowTest : public PrefixTest {
protected:
    struct Shown {
        std::string title, text;
        bool operator==(const Shown&) const = default;
    };
    struct Asked {
        std::string fileName, initialDir;
        int filterIndex;
    };

    // Last written at noon UTC that day; the tests run with no offset from UTC.
    static void SetModified(const fs::path& path, int year, int month, int day) {
        const HostTime noon = Utc(year, month, day, 12, 0, 0);
        ASSERT_TRUE(SetTimes(path, noon, noon)) << path;
    }

    void SetUp() override {
        PrefixTest::SetUp();
        FixClock(2018, 3, 5, 10, 0, 0);
        platform::StartUpInPrefix(Prefix().string());
        support::IniciaModosReg();
    }
    void TearDown() override {
        window_.reset();
        PrefixTest::TearDown();
    }

    // Opens the window; od1 takes its answers from answers_, in turn.
    qtui::QtWindow& Open() {
        window_ = std::make_unique<qtui::QtWindow>(application_, [this](const app::OpenDialog& dialog) {
            asked_.push_back({platform::ToUtf8Lossy(dialog.FileName), platform::ToUtf8Lossy(dialog.InitialDir),
                              dialog.FilterIndex});
            std::optional<std::u16string> answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return *window_;
    }

    static void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // A hidden button takes no mouse; its click is posted, so that it too is
    // dispatched by the application object.
    static void ClickHidden(QPushButton* button) {
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        QCoreApplication::processEvents();
    }

    static void Type(QLineEdit* edit, const char* text) { edit->setText(QString::fromUtf8(text)); }

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        QAbstractItemModel* model = window_->lb1->model();
        for (int row = 0; row < model->rowCount(); ++row) lines.push_back(Utf8(model->index(row, 0).data().toString()));
        return lines;
    }

    std::vector<std::string> LogFile() const {
        std::string bytes = ReadFile(Host(u"C:\\inetpub\\wwwroot\\rudodoro\\bitacora\\ZeriDiradu180305.txt"));
        std::vector<std::string> lines;
        for (std::size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
            lines.push_back(bytes.substr(start, end - start));
        }
        return lines;
    }

    fs::path Pdf() const { return DriveC() / "pdf"; }

    std::vector<Shown> shown_;
    app::Aplicacion application_{[this](const std::u16string& title, const std::u16string& text) {
        shown_.push_back({platform::ToUtf8Lossy(title), platform::ToUtf8Lossy(text)});
    }};
    std::unique_ptr<qtui::QtWindow> window_;
    std::deque<std::optional<std::u16string>> answers_;
    std::vector<Asked> asked_;
};

const char kStartUp[] = "Correccion tfd   : xsi:schemaLocation 180305 ";

TEST_F(WindowTest, OpensWithTheStartUpLineInTheListAndTheFile) {
    qtui::QtWindow& window = Open();
    EXPECT_EQ(Lines(), std::vector<std::string>{kStartUp});
    EXPECT_EQ(window.lb1->currentIndex().row(), 0);
    EXPECT_EQ(LogFile(), std::vector<std::string>{kStartUp});
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(Utf8(window.windowTitle()), "CFDI Velmor 2018");
}

TEST_F(WindowTest, CorrectsTheFolderTypedAndSumsItUp) {
    WriteFile(DriveC() / "f" / "a.xml", kRepairable);
    WriteFile(DriveC() / "f" / "b.xml", kRepaired);
    WriteFile(DriveC() / "f" / "c.xml", kNoStamp);
    qtui::QtWindow& window = Open();
    Type(window.EdDir, "C:\\f");
    Click(window.Button1);

    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    std::sort(lines.begin() + 1, lines.end() - 1);  // the walker's order is the folder's
    EXPECT_EQ(lines, (std::vector<std::string>{kStartUp, "No tiene TFD C:\\f\\c.xml",
                                               "xsi:schemalocation Aplicado a C:\\f\\a.xml",
                                               "Se verificaron o corrigieron 2 de 3 archivos de la carpeta C:\\f"}));
    EXPECT_EQ(LogFile(), Lines());
    EXPECT_EQ(window.lb1->currentIndex().row(), 3);
    EXPECT_EQ(ReadFile(DriveC() / "f" / "a.xml"), kRepaired);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WindowTest, TheToolkitDialogOpensInTheEditsFolderAndAnswersInWindowsPaths) {
    MapDrive('q', Root() / "facturas");
    // The folder shown is the real one, not its path through the drive's link.
    struct Case {
        std::u16string edit;
        fs::path folder;
    } cases[] = {{u"C:\\f\\sub", DriveC() / "f" / "sub"}, {u"Q:\\201803", Root() / "facturas" / "201803"}};
    app::OpenDialog od1([](const app::OpenDialog& settings) { return qtui::RunFileDialog(nullptr, settings); });
    od1.FilterIndex = 2;
    for (const Case& c : cases) {
        fs::create_directories(c.folder);
        od1.InitialDir = c.edit;
        od1.FileName = u"tmp.xml";
        std::string shownFolder, shownFilter;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shownFolder = Utf8(dialog->directory().absolutePath());
            shownFilter = Utf8(dialog->selectedNameFilter());
            static_cast<QDialog*>(dialog)->accept();  // the proposed name, which does not exist
        });
        ASSERT_TRUE(od1.Execute());
        EXPECT_EQ(shownFolder, fs::canonical(c.folder).string());
        EXPECT_EQ(shownFilter, "PDF (*.pdf)");
        EXPECT_EQ(od1.FileName, c.edit + u"\\tmp.xml");
    }

    // Outside drive C the whole tree is Z:.
    fs::create_directories(Root() / "fuera");
    od1.InitialDir = platform::DecodeUtf8((Root() / "fuera").string()).value();
    od1.FileName = u"C:\\f\\sub\\a.pdf";
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        static_cast<QDialog*>(dialog)->accept();
    });
    ASSERT_TRUE(od1.Execute());
    std::string expected = "Z:" + (Root() / "fuera" / "a.pdf").string();
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(platform::ToUtf8Lossy(od1.FileName), expected);

    QTimer::singleShot(0, [&] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(od1.Execute());
    EXPECT_EQ(platform::ToUtf8Lossy(od1.FileName), expected);
}

TEST_F(WindowTest, TheToolkitsDialogAndErrorBoxSpeakSpanish) {
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_es.qm"))) {
        SKIP_WHERE_IT_CANNOT_RUN("the toolkit's Spanish texts are not installed");
    }
    EXPECT_EQ(Utf8(QCoreApplication::translate("QPlatformTheme", "OK")), "Aceptar");  // the error box's one button
    app::OpenDialog od1([](const app::OpenDialog& settings) { return qtui::RunFileDialog(nullptr, settings); });
    std::vector<std::string> buttons, labels;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        if (auto* box = dialog->findChild<QDialogButtonBox*>()) {
            for (QAbstractButton* button : box->buttons()) buttons.push_back(Utf8(button->text()));
        }
        for (QLabel* label : dialog->findChildren<QLabel*>()) labels.push_back(Utf8(label->text()));
        dialog->close();
    });
    EXPECT_FALSE(od1.Execute());
    EXPECT_EQ(buttons, (std::vector<std::string>{"&Abrir", "Cancelar"}));
    // Mexico's words where Spain's differ.
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Archivos de tipo:"), labels.end()) << ::testing::PrintToString(labels);
    for (const std::string& label : labels) EXPECT_EQ(label.find("ichero"), std::string::npos) << label;
    EXPECT_EQ(Utf8(QCoreApplication::translate("QFileSystemModel", "Invalid filename")), "Nombre de archivo no válido");
}

// The error leaves the handler as a box, never through the toolkit's frames.
TEST_F(WindowTest, AnErrorInABatchIsShownInTheBoxAndTheWindowGoesOn) {
    WriteFile(DriveC() / "f" / "viejo.xml", kRepairable);
    SetModified(DriveC() / "f" / "viejo.xml", 1979, 12, 31);
    qtui::QtWindow& window = Open();
    Type(window.EdDir, "C:\\f");
    Click(window.Button1);
    EXPECT_EQ(shown_, (std::vector<Shown>{{"qt_window_test",
                                           ErrorBox("Error ProcesaArchs: Invalid argument to date encode.",
                                                    platform::ErrorClass::kDateEncode)}}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ReadFile(DriveC() / "f" / "viejo.xml"), kRepairable);

    // The dialog's answer goes into the real edit.
    answers_ = {u"C:\\g\\tmp.xml"};
    Click(window.Button2);
    EXPECT_EQ(Utf8(window.EdDir->text()), "C:\\g");
    EXPECT_EQ(Lines().back(), "Se selecciono directorio   C:\\g");
    EXPECT_EQ(shown_.size(), 1u);
}

TEST_F(WindowTest, TheListKeepsTheLast2000LinesWithTheLastInView) {
    qtui::QtWindow& window = Open();
    for (int n = 1; n <= 2000; ++n) window.Handlers().log1(platform::DecodeUtf8(std::to_string(n)).value());
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2000u);
    EXPECT_EQ(lines.front(), "1");
    EXPECT_EQ(lines.back(), "2000");
    EXPECT_EQ(window.lb1->currentIndex().row(), 1999);
    EXPECT_EQ(window.lb1->selectionModel()->selectedRows().size(), 1);
    QRect last = window.lb1->visualRect(window.lb1->currentIndex());
    EXPECT_TRUE(window.lb1->viewport()->rect().contains(last)) << last.y();
    EXPECT_EQ(last.height(), 13);
    EXPECT_EQ(LogFile().size(), 2001u);
}

// The list's model catches up with lines dropped while it was not told.
TEST_F(WindowTest, ABatchLongerThanTheListEndsWithItsLast2000Lines) {
    for (int i = 0; i < 2100; ++i) WriteFile(DriveC() / "f" / (std::to_string(i) + ".xml"), kNoStamp);
    qtui::QtWindow& window = Open();
    Type(window.EdDir, "C:\\f");
    Click(window.Button1);
    std::vector<std::string> file = LogFile();
    ASSERT_EQ(file.size(), 2102u);
    EXPECT_EQ(Lines(), std::vector<std::string>(file.end() - 2000, file.end()));
    EXPECT_EQ(window.lb1->currentIndex().row(), 1999);
    EXPECT_TRUE(window.lb1->viewport()->rect().contains(window.lb1->visualRect(window.lb1->currentIndex())));
}

// The invoice's name is at the end of its line.
TEST_F(WindowTest, AScrollBarReachesTheEndOfALineWiderThanTheListWhileItIsThere) {
    qtui::QtWindow& window = Open();
    QScrollBar* bar = window.lb1->horizontalScrollBar();
    window.Handlers().log1(u"corta");
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());

    const std::u16string line =
        u"xsi:schemalocation Aplicado a C:\\FacturasElectronicas\\201803\\" + std::u16string(120, u'm') + u".xml";
    const int width = window.lb1->fontMetrics().horizontalAdvance(QString::fromStdU16String(line));
    ASSERT_GT(width, window.lb1->viewport()->width());
    window.Handlers().log1(line);
    window.Handlers().log1(u"otra corta");
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GE(bar->maximum() + window.lb1->viewport()->width(), width);
    const QModelIndex row = window.lb1->model()->index(1, 0);
    EXPECT_GE(window.lb1->visualRect(row).width(), width);  // drawn whole, not cut short

    // Gone past the list's bound, the long line takes its bar with it.
    for (std::size_t n = 0; n < app::ActivityLog::kMaxLines; ++n) window.Handlers().log1(u"corta");
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(WindowTest, ABatchShowsTheWaitCursorAndPaintsTheListWithoutRunningTheLoop) {
    for (int i = 0; i < 300; ++i) WriteFile(DriveC() / "f" / (std::to_string(i) + ".xml"), kNoStamp);
    qtui::QtWindow& window = Open();
    Type(window.EdDir, "C:\\f");
    QTest::qWait(250);  // longer than the least time between two paints

    bool loopRan = false;
    QTimer::singleShot(0, &window, [&] { loopRan = true; });
    int lines = 0, waitLines = 0, paints = 0, paintsDuringBatch = 0;
    bool loopRanDuringBatch = false;
    QObject::connect(window.lb1->model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first,
                                                                              int last) {
        lines += last - first + 1;
        const QCursor* cursor = QApplication::overrideCursor();
        if (cursor && cursor->shape() == Qt::WaitCursor) waitLines += last - first + 1;
        loopRanDuringBatch = loopRanDuringBatch || loopRan;
        paintsDuringBatch = paints;
    });
    struct PaintCounter : QObject {
        int& count;
        explicit PaintCounter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } counter(paints);
    window.lb1->viewport()->installEventFilter(&counter);

    QElapsedTimer batch;
    batch.start();
    window.Button1->click();
    qint64 milliseconds = batch.elapsed();

    EXPECT_EQ(lines, 301);
    EXPECT_EQ(waitLines, 301);  // the last ones shown before the cursor goes back
    EXPECT_FALSE(loopRanDuringBatch);
    EXPECT_GE(paintsDuringBatch, 1);                        // painted while the batch ran
    EXPECT_LE(paintsDuringBatch, 2 + milliseconds / 200);   // but not at every line
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(loopRan);
}

TEST_F(WindowTest, TheControlsStandWhereTheTableSaysAndDockedOnesFollowAResize) {
    qtui::QtWindow& window = Open();
    struct Place {
        QWidget* widget;
        QRect rect;
    };
    auto check = [](const std::vector<Place>& places) {
        for (const Place& place : places) {
            EXPECT_EQ(place.widget->geometry(), place.rect) << Utf8(place.widget->objectName());
        }
    };
    EXPECT_EQ(window.pos(), QPoint(204, 125));
    EXPECT_EQ(window.size(), QSize(683, 470));
    std::vector<Place> fixed = {
        {window.EdDir, {18, 33, 441, 21}},
        {window.EdDirpdf, {18, 46, 441, 21}},
        {window.Button5, {384, 11, 75, 25}},
    };
    check(fixed);
    // A label grows past its width only where the font is wider than the
    // designed one, so its caption is never cut.
    std::vector<Place> labels = {{window.Label1, {0, 16, 129, 13}}, {window.Label2, {18, 27, 128, 13}}};
    for (const Place& label : labels) {
        QRect rect = label.widget->geometry();
        EXPECT_EQ(rect.topLeft(), label.rect.topLeft());
        EXPECT_EQ(rect.height(), 13);
        EXPECT_EQ(rect.width(), std::max(label.rect.width(), label.widget->sizeHint().width()));
    }
    check({
        {window.Panel1, {0, 0, 683, 470}},    {window.lb1, {1, 161, 681, 308}},
        {window.Panel2, {1, 1, 681, 160}},    {window.GroupBox1, {1, 1, 679, 78}},
        {window.Button1, {507, 15, 170, 61}}, {window.Button2, {482, 15, 25, 61}},
    });
    EXPECT_FALSE(window.GroupBox2->isVisible());
    EXPECT_EQ(Utf8(window.Button1->text()), "Aplicar correccion ");
    EXPECT_EQ(Utf8(window.EdDir->text()), "C:\\FacturasElectronicas\\201803");
    EXPECT_EQ(Utf8(window.EdDirpdf->text()), "C:\\inetpub\\wwwroot\\fe-pdf");
    EXPECT_EQ(Utf8(window.GroupBox2->title()), "Organizacion de facturas en carpetas mensuales");

    window.GroupBox2->show();
    window.resize(800, 600);
    QApplication::processEvents();
    check(fixed);
    check({
        {window.Panel1, {0, 0, 800, 600}},     {window.lb1, {1, 161, 798, 438}},
        {window.Panel2, {1, 1, 798, 160}},     {window.GroupBox1, {1, 1, 796, 78}},
        {window.Button1, {624, 15, 170, 61}},  {window.Button2, {599, 15, 25, 61}},
        {window.GroupBox2, {1, 79, 796, 75}},  {window.Button3, {624, 15, 170, 58}},
        {window.Button4, {599, 15, 25, 58}},
    });
    EXPECT_TRUE(window.Button3->isVisible());
    EXPECT_FALSE(window.Button5->isVisible());
}

TEST_F(WindowTest, TabGoesThroughTheControlsInTheirOrder) {
    qtui::QtWindow& window = Open();
    QApplication::setActiveWindow(&window);
    window.lb1->setFocus();
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) {
        order.push_back(Utf8(QApplication::focusWidget()->objectName()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"lb1", "EdDir", "Button1", "Button2", "lb1"}));
}

class OrganizerTest : public WindowTest {
protected:
    qtui::QtWindow& OpenWithGroup() {
        qtui::QtWindow& window = Open();
        window.GroupBox2->show();  // nothing in the program shows it
        return window;
    }
    void WritePdf(const fs::path& path, int year, int month) {
        WriteFile(path, "%PDF " + path.string());
        SetModified(path, year, month, 15);
    }
};

TEST_F(OrganizerTest, TheTestButtonReportsARefusedMoveAndAFolderByTheErrorBox) {
    WritePdf(Pdf() / "a.pdf", 2018, 3);
    WriteFile(Pdf() / "201803" / "a.pdf", "ya estaba");
    fs::create_directories(DriveC() / "inetpub" / "wwwroot" / "fe-pdf");
    qtui::QtWindow& window = OpenWithGroup();
    ClickHidden(window.Button5);  // the default text names a folder
    const std::string title = "qt_window_test";
    EXPECT_EQ(shown_, (std::vector<Shown>{{title, ErrorBox("Invalid argument to date encode.",
                                                           platform::ErrorClass::kDateEncode)}}));
    EXPECT_EQ(Lines(), std::vector<std::string>{kStartUp});

    Type(window.EdDirpdf, "C:\\pdf\\a.pdf");
    ClickHidden(window.Button5);
    EXPECT_EQ(Lines().back(), "error");
    EXPECT_EQ(ReadFile(Pdf() / "201803" / "a.pdf"), "ya estaba");
}
