/*
 * Drives the real main window on the shared application object, with files, registry and clock set
 * up by the fixture, and checks what a user would find afterwards. A test lays files on the fake
 * drive C, opens the window, types a folder and clicks. It then compares the list on screen, the
 * log file, the bytes on disk and the errors caught in place of a message box. Files and queued
 * dialog answers have to be in place before the click that uses them, because a click runs its
 * whole handler before it returns. A second fixture adds what the monthly PDF organizer needs,
 * whose group of controls starts hidden.
 */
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
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/ZUvozAviraz2018.h"
#include "app/aplicacion.h"
#include "platform/prefix-posix.h"
#include "platform/unicode.h"
#include "support/registry_store.h"
#include "tests/stamp_texts.h"
#include "tests/prefix_test-posix.h"

namespace fs = std::filesystem;

namespace {

// The repaired text differs from the repairable one only by kAttribute, set between kOpening and
// kUuid with one space on each side. Comparing whole files with these constants therefore also
// proves that no other byte changed.
const std::string kRepairable = Invoice(kOpening + kUuid);
const std::string kRepaired = Invoice(kOpening + " " + kAttribute + " " + kUuid);
const std::string kNoStamp = Invoice("");

std::string Utf8(const QString& text) { return text.toStdString(); }

// The cast is unchecked and relies on main having built an app::Aplicacion. The object outlives
// every test, so whatever a test sets on it stays until it is set back.
app::Aplicacion& Application() { return *static_cast<app::Aplicacion*>(QCoreApplication::instance()); }

}  // namespace

class WindowTest : public PrefixTest {
protected:
    // One call of the error display, in UTF-8. The defaulted comparison lets a test compare the
    // whole of shown_ at once, which checks the number of errors as well as their text.
    struct Shown {
        std::string title, text;
        bool operator==(const Shown&) const = default;
    };
    // What the dialog was asked to show, copied before the answer is given, so it holds the values
    // the window set and not the user's choice.
    struct Asked {
        std::string fileName, initialDir;
        int filterIndex;
    };

    // Last written at noon UTC that day; the tests run with no offset from UTC.
    static void SetModified(const fs::path& path, int year, int month, int day) {
        const HostTime noon = Utc(year, month, day, 12, 0, 0);
        // A failed ASSERT leaves only this helper; the calling test runs on with the file's old
        // time.
        ASSERT_TRUE(SetTimes(path, noon, noon)) << path;
    }

    void SetUp() override {
        PrefixTest::SetUp();
        // The date must be fixed before the window is created, because expected texts derive from
        // it: 5 March 2018 gives 180305 in the start-up line and the log file's name, and 201803
        // in the default folder.
        FixClock(2018, 3, 5, 10, 0, 0);
        platform::StartUpInPrefix(Prefix().string());
        support::IniciaModosReg();
        // The handler captures this fixture but is stored in the application, which lives longer.
        // TearDown has to take it out again.
        Application().SetErrorDisplay([this](const std::u16string& title, const std::u16string& text) {
            shown_.push_back({platform::ToUtf8Lossy(title), platform::ToUtf8Lossy(text)});
        });
    }
    void TearDown() override {
        // The window goes first, while the error display, the application's settings and the
        // prefix directory it works with still exist.
        window_.reset();
        // Without this the application would keep a handler that points into a destroyed fixture.
        Application().SetErrorDisplay({});
        PrefixTest::TearDown();
    }

    // Opens the window; od1 takes its answers from answers_, in turn.
    app::ZURuziRadira& Open() {
        // The callback stands in for the user: it notes the request, then hands out the next
        // answer, where nullopt means cancel. Taking the front of an empty deque is undefined, so
        // a test must queue one answer for each dialog it opens.
        window_ = std::make_unique<app::ZURuziRadira>(Application(), [this](const app::OpenDialog& dialog) {
            asked_.push_back({platform::ToUtf8Lossy(dialog.FileName), platform::ToUtf8Lossy(dialog.InitialDir),
                              dialog.FilterIndex});
            std::optional<std::u16string> answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        // The reference is good until the next Open or TearDown, since window_ owns the window.
        return *window_;
    }

    static void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // A hidden button takes no mouse; its click is posted, so that it too is
    // dispatched by the application object.
    static void ClickHidden(QPushButton* button) {
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        // Delivers the queued click before returning, so callers can check its results on the next
        // line.
        QCoreApplication::processEvents();
    }

    // Replaces the whole text at once without key events; an empty string clears the edit.
    static void Type(QLineEdit* edit, const char* text) { edit->setText(QString::fromUtf8(text)); }

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        // Reads the model and not the painted view, so rows scrolled out of sight are included.
        QAbstractItemModel* model = window_->lb1->model();
        for (int row = 0; row < model->rowCount(); ++row) lines.push_back(Utf8(model->index(row, 0).data().toString()));
        return lines;
    }

    std::vector<std::string> LogFile() const {
        std::string bytes = ReadFile(Host(u"C:\\inetpub\\wwwroot\\rudodoro\\bitacora\\ZeriDiradu180305.txt"));
        std::vector<std::string> lines;
        // Only text closed by CR LF counts as a line, so an unfinished last line would be missing
        // from the result. For "a\r\nb\r\nc" the ends found are 1 and 4, then none from 6 on,
        // which gives "a" and "b".
        for (std::size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
            lines.push_back(bytes.substr(start, end - start));
        }
        return lines;
    }

    fs::path Pdf() const { return DriveC() / "pdf"; }

    std::unique_ptr<app::ZURuziRadira> window_;
    // Used from the front, one for each dialog opened.
    std::deque<std::optional<std::u16string>> answers_;
    std::vector<Asked> asked_;
    std::vector<Shown> shown_;
};

// The trailing space is part of the text, and 180305 is the fixture's fixed date.
const char kStartUp[] = "Correccion tfd   : xsi:schemaLocation 180305 ";

TEST_F(WindowTest, OpensWithTheStartUpLineInTheListAndTheFile) {
    app::ZURuziRadira& window = Open();
    EXPECT_EQ(Lines(), std::vector<std::string>{kStartUp});
    EXPECT_EQ(window.lb1->currentIndex().row(), 0);
    EXPECT_EQ(LogFile(), std::vector<std::string>{kStartUp});
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(Utf8(window.windowTitle()), "CFDI Velmor 2018");
}

// Each file takes a different path: a.xml is repaired and logged, b.xml already has the attribute
// and is counted without a line of its own, and c.xml has no stamp, so it is logged but not
// counted. That makes 2 of 3.
TEST_F(WindowTest, CorrectsTheFolderTypedAndSumsItUp) {
    WriteFile(DriveC() / "f" / "a.xml", kRepairable);
    WriteFile(DriveC() / "f" / "b.xml", kRepaired);
    WriteFile(DriveC() / "f" / "c.xml", kNoStamp);
    app::ZURuziRadira& window = Open();
    Type(window.EdDir, "C:\\f");
    Click(window.Button1);

    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    // Only the lines between the start-up line and the summary are sorted, so those two must still
    // stand first and last.
    std::sort(lines.begin() + 1, lines.end() - 1);  // the walker's order is the folder's
    EXPECT_EQ(lines, (std::vector<std::string>{kStartUp, "No tiene TFD C:\\f\\c.xml",
                                               "xsi:schemalocation Aplicado a C:\\f\\a.xml",
                                               "Se verificaron o corrigieron 2 de 3 archivos de la carpeta C:\\f"}));
    // Lines() is read afresh here, unsorted, so the file must also match the list in order.
    EXPECT_EQ(LogFile(), Lines());
    EXPECT_EQ(window.lb1->currentIndex().row(), 3);
    EXPECT_EQ(ReadFile(DriveC() / "f" / "a.xml"), kRepaired);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WindowTest, AMissingOrEmptyFolderIsSummedUpToo) {
    app::ZURuziRadira& window = Open();
    Type(window.EdDir, "C:\\no-existe");
    Click(window.Button1);
    EXPECT_EQ(Lines().back(), "Se verificaron o corrigieron 0 de 0 archivos de la carpeta C:\\no-existe");

    // An empty folder name is the root of the drive that holds the current folder.
    WriteFile(DriveC() / "a.xml", kRepairable);
    fs::create_directories(DriveC() / "dentro");
    fs::current_path(DriveC() / "dentro");
    Type(window.EdDir, "");
    Click(window.Button1);
    std::vector<std::string> lines = Lines();
    // The folder name is empty, so the path logged is just "\a.xml" and the summary ends in a
    // space. Only the last two lines are compared, because the first batch's summary is still in
    // the list.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"xsi:schemalocation Aplicado a \\a.xml",
                                        "Se verificaron o corrigieron 1 de 1 archivos de la carpeta "}));
    EXPECT_EQ(ReadFile(DriveC() / "a.xml"), kRepaired);
}

// The three answers cover a cancel, a file in a subfolder and a file in the root. A cancel is
// logged too, with the folder unchanged, and each dialog opens in the folder the previous one
// left. For C:\tmp.xml the folder keeps its backslash, since "C:" alone would mean the drive's
// current folder.
TEST_F(WindowTest, TheFolderDialogPutsTheChosenFilesFolderIntoTheEdit) {
    answers_ = {std::nullopt, u"C:\\f\\sub\\tmp.xml", u"C:\\tmp.xml"};
    app::ZURuziRadira& window = Open();
    for (int i = 0; i < 3; ++i) Click(window.Button2);

    std::vector<std::string> lines = Lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"Se selecciono directorio   C:\\FacturasElectronicas\\201803",
                                        "Se selecciono directorio   C:\\f\\sub",
                                        "Se selecciono directorio   C:\\"}));
    ASSERT_EQ(asked_.size(), 3u);
    EXPECT_EQ(asked_[0].fileName, "tmp.xml");
    EXPECT_EQ(asked_[0].initialDir, "C:\\FacturasElectronicas\\201803");
    EXPECT_EQ(asked_[1].initialDir, "C:\\FacturasElectronicas\\201803");  // the cancel changed nothing
    EXPECT_EQ(asked_[2].initialDir, "C:\\f\\sub");
    for (const Asked& asked : asked_) EXPECT_EQ(asked.filterIndex, 1);
    EXPECT_EQ(Utf8(window.EdDir->text()), "C:\\");
}

TEST_F(WindowTest, TheToolkitDialogOpensInTheEditsFolderAndAnswersInWindowsPaths) {
    MapDrive('q', Root() / "facturas");
    // The folder shown is the real one, not its path through the drive's link.
    struct Case {
        std::u16string edit;
        fs::path folder;
    } cases[] = {{u"C:\\f\\sub", DriveC() / "f" / "sub"}, {u"Q:\\201803", Root() / "facturas" / "201803"}};
    app::OpenDialog od1(app::ToolkitFileDialog(nullptr));
    od1.FilterIndex = 2;
    for (const Case& c : cases) {
        fs::create_directories(c.folder);
        od1.InitialDir = c.edit;
        od1.FileName = u"tmp.xml";
        std::string shownFolder, shownFilter;
        // Execute blocks in the dialog's own event loop, so the code that looks at the dialog must
        // be scheduled beforehand. The timer fires inside that loop, when the dialog is the active
        // modal widget.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shownFolder = Utf8(dialog->directory().absolutePath());
            shownFilter = Utf8(dialog->selectedNameFilter());
            // QFileDialog declares accept as protected while QDialog has it public. The call is
            // virtual, so the file dialog's own version still runs.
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
    // The name proposed carries a folder of its own, but InitialDir decides: only a.pdf is kept,
    // and the answer lies in fuera.
    od1.FileName = u"C:\\f\\sub\\a.pdf";
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        static_cast<QDialog*>(dialog)->accept();
    });
    ASSERT_TRUE(od1.Execute());
    // A host path such as /tmp/x/fuera/a.pdf is expected as Z:\tmp\x\fuera\a.pdf.
    std::string expected = "Z:" + (Root() / "fuera" / "a.pdf").string();
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(platform::ToUtf8Lossy(od1.FileName), expected);

    // Closing counts as a cancel: Execute returns false and FileName keeps the earlier answer.
    QTimer::singleShot(0, [&] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(od1.Execute());
    EXPECT_EQ(platform::ToUtf8Lossy(od1.FileName), expected);
}

TEST_F(WindowTest, TheToolkitsDialogAndErrorBoxSpeakSpanish) {
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_es.qm"))) {
        SKIP_WHERE_IT_CANNOT_RUN("the toolkit's Spanish texts are not installed");
    }
    EXPECT_EQ(Utf8(QCoreApplication::translate("QPlatformTheme", "OK")), "Aceptar");  // the error box's one button
    app::OpenDialog od1(app::ToolkitFileDialog(nullptr));
    std::vector<std::string> buttons;
    // The captions are gathered while the dialog is open, because its widgets can be reached only
    // from inside Execute.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        if (auto* box = dialog->findChild<QDialogButtonBox*>()) {
            for (QAbstractButton* button : box->buttons()) buttons.push_back(Utf8(button->text()));
        }
        dialog->close();
    });
    EXPECT_FALSE(od1.Execute());
    EXPECT_EQ(buttons, (std::vector<std::string>{"&Abrir", "Cancelar"}));
}

TEST_F(WindowTest, AnErrorInABatchIsShownOnceAndTheWindowGoesOn) {
    for (const char* name : {"a", "b", "c", "d"}) WriteFile(DriveC() / "f" / (std::string(name) + ".xml"), kRepairable);
    WriteFile(DriveC() / "f" / "viejo.xml", kRepairable);
    // The last day before 1980, where DOS dates begin. This file's time cannot be encoded, and
    // that error ends the batch.
    SetModified(DriveC() / "f" / "viejo.xml", 1979, 12, 31);
    answers_ = {std::nullopt};
    app::ZURuziRadira& window = Open();
    Type(window.EdDir, "C:\\f");
    Click(window.Button1);

    std::string title = Utf8(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    // The box's title is the program's file name without its extension.
    EXPECT_EQ(shown_, (std::vector<Shown>{{title, "Error ProcesaArchs: Invalid argument to date encode."}}));
    std::vector<std::string> lines = Lines();
    // The folder's order decides how many of the four come before viejo.xml, so no fixed number
    // can be expected. What must hold is that a file is repaired exactly when its line is in the
    // list.
    for (const char* name : {"a", "b", "c", "d"}) {
        std::string line = std::string("xsi:schemalocation Aplicado a C:\\f\\") + name + ".xml";
        bool handled = std::find(lines.begin(), lines.end(), line) != lines.end();
        EXPECT_EQ(ReadFile(DriveC() / "f" / (std::string(name) + ".xml")), handled ? kRepaired : kRepairable) << name;
    }
    // A batch cut short by an error writes no summary.
    for (const std::string& line : lines) EXPECT_EQ(line.find("Se verificaron"), std::string::npos);
    EXPECT_EQ(ReadFile(DriveC() / "f" / "viejo.xml"), kRepairable);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The queued answer is a cancel, which still logs the current folder and so proves that the
    // window goes on handling clicks.
    Click(window.Button2);
    EXPECT_EQ(Lines().back(), "Se selecciono directorio   C:\\f");
    EXPECT_EQ(shown_.size(), 1u);
}

// The log file is the lasting record: it must not claim a repair the box refused.
TEST_F(WindowTest, ARefusedInvoiceIsShownAndNotLoggedAsRepaired) {
    WriteFile(DriveC() / "f" / "a.xml", kRepairable);
    // With this attribute set the file can be read but not written, so the batch gets as far as
    // the repair and is refused there.
    ASSERT_TRUE(SetDosAttributes(DriveC() / "f" / "a.xml", true, false, false));
    app::ZURuziRadira& window = Open();
    Type(window.EdDir, "C:\\f");
    Click(window.Button1);

    std::string title = Utf8(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    EXPECT_EQ(shown_, (std::vector<Shown>{
                          {title, "Error ProcesaArchs: Cannot create file \"C:\\f\\a.xml\". Access is denied."}}));
    EXPECT_EQ(Lines(), std::vector<std::string>{kStartUp});
    EXPECT_EQ(LogFile(), Lines());
    EXPECT_EQ(ReadFile(DriveC() / "f" / "a.xml"), kRepairable);
}

TEST_F(WindowTest, AnErrorWhileCreatedIsShownAndTheWindowStillOpens) {
    // This test maps no drive Q, so writing the start-up line to the log fails while the window is
    // being created. The line is still expected in the list.
    support::EscribeRegStr(u"tulvo", u"DirBitacora", u"Q:\\bitacora");
    WriteFile(DriveC() / "f" / "a.xml", kRepairable);
    app::ZURuziRadira& window = Open();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(Lines(), std::vector<std::string>{kStartUp});
    EXPECT_TRUE(window.isVisible());

    // Changed while the window is open: the next batch runs to its summary without the window
    // being created again.
    support::EscribeRegStr(u"tulvo", u"DirBitacora", u"C:\\bitacora");
    Type(window.EdDir, "C:\\f");
    Click(window.Button1);
    EXPECT_EQ(Lines().back(), "Se verificaron o corrigieron 1 de 1 archivos de la carpeta C:\\f");
    EXPECT_EQ(ReadFile(DriveC() / "f" / "a.xml"), kRepaired);
}

// The comparison is by character code, with the full stop at 0x2E. The slash (0x2F), the backslash
// (0x5C) and letters lie above it and get a full stop; the hyphen (0x2D) and the closing
// parenthesis (0x29) lie below and do not. A full stop is not doubled, and an empty message stays
// empty.
TEST(ErrorBoxText, AddsAFullStopAfterACharacterThatComesAfterIt) {
    struct Case {
        std::u16string message, text;
    } cases[] = {
        {u"Stream write error", u"Stream write error."},
        {u"hecho.", u"hecho."},
        {u"ruta C:\\", u"ruta C:\\."},
        {u"ruta /", u"ruta /."},
        {u"menos -", u"menos -"},
        {u"cierre )", u"cierre )"},
        {u"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(app::ErrorBoxText(c.message), c.text) << platform::ToUtf8Lossy(c.message);
}

TEST_F(WindowTest, TheListKeepsTheLast2000LinesWithTheLastInView) {
    app::ZURuziRadira& window = Open();
    // With the start-up line this makes 2001 lines, one more than the list keeps. The start-up
    // line drops out and "1" becomes the first, while the log file keeps all 2001.
    for (int n = 1; n <= 2000; ++n) window.log1(platform::DecodeUtf8(std::to_string(n)).value());
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2000u);
    EXPECT_EQ(lines.front(), "1");
    EXPECT_EQ(lines.back(), "2000");
    EXPECT_EQ(window.lb1->currentIndex().row(), 1999);
    // Selecting the newest line must replace the earlier selection, not add to it.
    EXPECT_EQ(window.lb1->selectionModel()->selectedRows().size(), 1);
    QRect last = window.lb1->visualRect(window.lb1->currentIndex());
    EXPECT_TRUE(window.lb1->viewport()->rect().contains(last)) << last.y();
    EXPECT_EQ(last.height(), 13);
    EXPECT_EQ(LogFile().size(), 2001u);
}

TEST_F(WindowTest, ABatchLongerThanTheListEndsWithItsLast2000Lines) {
    for (int i = 0; i < 2100; ++i) WriteFile(DriveC() / "f" / (std::to_string(i) + ".xml"), kNoStamp);
    app::ZURuziRadira& window = Open();
    Type(window.EdDir, "C:\\f");
    Click(window.Button1);
    std::vector<std::string> file = LogFile();
    // The start-up line, 2100 files without a stamp and the summary make 2102 lines, so the list
    // has lost the first 102.
    ASSERT_EQ(file.size(), 2102u);
    EXPECT_EQ(Lines(), std::vector<std::string>(file.end() - 2000, file.end()));
    EXPECT_EQ(window.lb1->currentIndex().row(), 1999);
    EXPECT_TRUE(window.lb1->viewport()->rect().contains(window.lb1->visualRect(window.lb1->currentIndex())));
}

TEST_F(WindowTest, ABatchShowsTheWaitCursorAndPaintsTheListWithoutRunningTheLoop) {
    for (int i = 0; i < 300; ++i) WriteFile(DriveC() / "f" / (std::to_string(i) + ".xml"), kNoStamp);
    app::ZURuziRadira& window = Open();
    Type(window.EdDir, "C:\\f");
    QTest::qWait(250);  // longer than the least time between two paints

    bool loopRan = false;
    // A zero timer fires as soon as the event loop turns. If loopRan is still false at the last
    // insertion, the batch painted without processing other events, so no second click could have
    // started within it.
    QTimer::singleShot(0, &window, [&] { loopRan = true; });
    int lines = 0, waitLines = 0, paints = 0, paintsDuringBatch = 0;
    bool loopRanDuringBatch = false;
    QObject::connect(window.lb1->model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first,
                                                                              int last) {
        lines += last - first + 1;
        const QCursor* cursor = QApplication::overrideCursor();
        if (cursor && cursor->shape() == Qt::WaitCursor) waitLines += last - first + 1;
        loopRanDuringBatch = loopRanDuringBatch || loopRan;
        // Overwritten at each insertion, so it ends as the number of paints before the last lines
        // went in and leaves out those that follow the batch.
        paintsDuringBatch = paints;
    });
    // Counts the paint events of the list's viewport. Returning false passes each event on, so the
    // painting itself still takes place.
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
    // click() runs the handler inside the call, so the time measured spans the whole batch and the
    // test turns no event loop of its own.
    window.Button1->click();
    qint64 milliseconds = batch.elapsed();

    EXPECT_EQ(lines, 301);
    EXPECT_EQ(waitLines, 301);  // the last ones shown before the cursor goes back
    EXPECT_FALSE(loopRanDuringBatch);
    EXPECT_GE(paintsDuringBatch, 1);                        // painted while the batch ran
    // The limit grows with the time taken: a batch of 1000 ms may paint at most 2 + 5 = 7 times,
    // far fewer than its 301 lines.
    EXPECT_LE(paintsDuringBatch, 2 + milliseconds / 200);   // but not at every line
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(loopRan);
}

// Geometry is relative to each widget's parent. The docked sizes follow from the window's: at 683
// by 470 the list is 683 - 2 = 681 wide and 470 - 162 = 308 high, and at 800 by 600 it is 798 by
// 438. Button1 stays 2 pixels from its group's right edge (507 + 170 = 677 of 679, then 794 of
// 796), and Button2 ends where Button1 begins.
TEST_F(WindowTest, TheControlsStandWhereTheTableSaysAndDockedOnesFollowAResize) {
    app::ZURuziRadira& window = Open();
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
    // The same places as before the resize: these controls are not docked and must not move.
    check(fixed);
    check({
        {window.Panel1, {0, 0, 800, 600}},     {window.lb1, {1, 161, 798, 438}},
        {window.Panel2, {1, 1, 798, 160}},     {window.GroupBox1, {1, 1, 796, 78}},
        {window.Button1, {624, 15, 170, 61}},  {window.Button2, {599, 15, 25, 61}},
        {window.GroupBox2, {1, 79, 796, 75}},  {window.Button3, {624, 15, 170, 58}},
        {window.Button4, {599, 15, 25, 58}},
    });
    EXPECT_TRUE(window.Button3->isVisible());
    // Button5 is hidden in its own right, so showing the group does not bring it up as it does
    // Button3.
    EXPECT_FALSE(window.Button5->isVisible());
}

TEST_F(WindowTest, TabGoesThroughTheControlsInTheirOrder) {
    app::ZURuziRadira& window = Open();
    // Without an active window there is no focus widget, and the loop below would read through a
    // null pointer.
    QApplication::setActiveWindow(&window);
    window.lb1->setFocus();
    std::vector<std::string> order;
    // Five steps for four stops, so that the last one proves the focus wraps round to the list.
    // The controls of the hidden group are passed over.
    for (int i = 0; i < 5; ++i) {
        order.push_back(Utf8(QApplication::focusWidget()->objectName()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"lb1", "EdDir", "Button1", "Button2", "lb1"}));
}

// Adds the organizer's setup to the window fixture: its group made visible for mouse clicks, and
// files dated in a chosen month.
class OrganizerTest : public WindowTest {
protected:
    app::ZURuziRadira& OpenWithGroup() {
        app::ZURuziRadira& window = Open();
        window.GroupBox2->show();  // nothing in the program shows it
        return window;
    }
    void WritePdf(const fs::path& path, int year, int month) {
        // The content records where the file was first written, so a test can tell a moved file
        // from another of the same name. The time is set afterwards, since writing would change
        // it.
        WriteFile(path, "%PDF " + path.string());
        SetModified(path, year, month, 15);
    }
};

TEST_F(OrganizerTest, MovesEveryFileIntoItsMonthsFolderOnce) {
    WritePdf(Pdf() / "a.pdf", 2018, 3);
    WritePdf(Pdf() / "b.pdf", 2018, 3);
    WritePdf(Pdf() / "c.pdf", 2017, 12);
    WritePdf(Pdf() / ".oculto.pdf", 2018, 3);
    app::ZURuziRadira& window = OpenWithGroup();
    Type(window.EdDirpdf, "C:\\pdf");
    Click(window.Button3);
    // The file whose name starts with a dot is neither moved nor counted.
    EXPECT_EQ(Lines().back(), "Se organizaron  3 de 3 archivos");
    EXPECT_EQ(ReadFile(Pdf() / "201803" / "a.pdf"), "%PDF " + (Pdf() / "a.pdf").string());
    EXPECT_TRUE(Exists(Pdf() / "201803" / "b.pdf"));
    EXPECT_TRUE(Exists(Pdf() / "201712" / "c.pdf"));
    EXPECT_TRUE(Exists(Pdf() / ".oculto.pdf"));
    EXPECT_FALSE(Exists(Pdf() / "a.pdf"));

    Click(window.Button3);  // the month folders are not entered
    EXPECT_EQ(Lines().back(), "Se organizaron  0 de 0 archivos");
    // The start-up line and two summaries: the organizer logs no line for the single files it
    // moves.
    EXPECT_EQ(Lines().size(), 3u);
    EXPECT_EQ(LogFile(), Lines());
}

TEST_F(OrganizerTest, AFileAlreadyInTheMonthsFolderIsNotReplaced) {
    WritePdf(Pdf() / "a.pdf", 2018, 3);
    WritePdf(Pdf() / "b.pdf", 2018, 3);
    WriteFile(Pdf() / "201803" / "b.pdf", "ya estaba");
    app::ZURuziRadira& window = OpenWithGroup();
    Type(window.EdDirpdf, "C:\\pdf");
    Click(window.Button3);
    // The refused file counts in the total but not among those moved, and it stays where it was.
    EXPECT_EQ(Lines().back(), "Se organizaron  1 de 2 archivos");
    EXPECT_EQ(ReadFile(Pdf() / "201803" / "b.pdf"), "ya estaba");
    EXPECT_TRUE(Exists(Pdf() / "b.pdf"));
    EXPECT_TRUE(Exists(Pdf() / "201803" / "a.pdf"));
}

TEST_F(OrganizerTest, AFilePickedIsWalkedAsAFolderAndMovedAlone) {
    WritePdf(Pdf() / "201803" / "a.pdf", 2018, 3);
    answers_ = {u"C:\\pdf\\201803\\a.pdf"};
    app::ZURuziRadira& window = OpenWithGroup();
    Type(window.EdDirpdf, "C:\\pdf");
    Click(window.Button4);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].initialDir, "C:\\pdf");
    EXPECT_EQ(asked_[0].filterIndex, 2);
    // Unlike Button2, which keeps only the folder, this dialog puts the full path of the file into
    // the edit. Button3 then treats that path as a folder and finds nothing in it, while Button5
    // takes it as the one file to move.
    EXPECT_EQ(Utf8(window.EdDirpdf->text()), "C:\\pdf\\201803\\a.pdf");
    EXPECT_EQ(Lines().back(), "Se selecciono directorio   C:\\pdf\\201803\\a.pdf");

    Click(window.Button3);
    EXPECT_EQ(Lines().back(), "Se organizaron  0 de 0 archivos");

    ClickHidden(window.Button5);  // hidden even with its group shown
    EXPECT_EQ(Lines().back(), "ok");
    // The month folder is made beside the file, and the file already lies in 201803, hence the
    // name twice.
    EXPECT_TRUE(Exists(Pdf() / "201803" / "201803" / "a.pdf"));

    // Gone now, so its time cannot be read.
    std::size_t lines = Lines().size();
    ClickHidden(window.Button5);
    EXPECT_EQ(shown_.size(), 1u);
    // The failure goes to the error box alone and adds no line to the list.
    EXPECT_EQ(Lines().size(), lines);
}

// The two failures are reported differently: a file time that cannot be had goes to the error box
// and leaves the list alone, while a move refused because the target exists gives the line "error"
// and no box.
TEST_F(OrganizerTest, TheTestButtonReportsARefusedMoveAndAFolderByTheErrorBox) {
    WritePdf(Pdf() / "a.pdf", 2018, 3);
    WriteFile(Pdf() / "201803" / "a.pdf", "ya estaba");
    fs::create_directories(DriveC() / "inetpub" / "wwwroot" / "fe-pdf");
    app::ZURuziRadira& window = OpenWithGroup();
    ClickHidden(window.Button5);  // the default text names a folder
    std::string title = Utf8(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    EXPECT_EQ(shown_, (std::vector<Shown>{{title, "Invalid argument to date encode."}}));
    EXPECT_EQ(Lines(), std::vector<std::string>{kStartUp});

    Type(window.EdDirpdf, "C:\\pdf\\a.pdf");
    ClickHidden(window.Button5);
    EXPECT_EQ(Lines().back(), "error");
    EXPECT_EQ(ReadFile(Pdf() / "201803" / "a.pdf"), "ya estaba");
}

// Without the final backslash a missing month folder is created; with it, only folders already
// there are used. Here a.pdf finds 201803 and moves, while d.pdf would need 201804 and stays, so 1
// of 2.
TEST_F(OrganizerTest, AFolderEndingInABackslashMovesOnlyIntoMonthFoldersThatExist) {
    struct Case {
        const char* edit;
        fs::path folder;
    } cases[] = {{"C:\\pdf\\", Pdf()}, {"C:\\", DriveC()}};
    app::ZURuziRadira& window = OpenWithGroup();
    for (const Case& c : cases) {
        WritePdf(c.folder / "a.pdf", 2018, 3);
        WritePdf(c.folder / "d.pdf", 2018, 4);
        fs::create_directories(c.folder / "201803");
        Type(window.EdDirpdf, c.edit);
        Click(window.Button3);
        EXPECT_EQ(Lines().back(), "Se organizaron  1 de 2 archivos") << c.edit;
        EXPECT_TRUE(Exists(c.folder / "201803" / "a.pdf")) << c.edit;
        EXPECT_TRUE(Exists(c.folder / "d.pdf")) << c.edit;
        EXPECT_FALSE(Exists(c.folder / "201804")) << c.edit;
    }
}
