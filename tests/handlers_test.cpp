#include "tests/handlers_test.h"

#include <algorithm>
#include <filesystem>

#include "app/form.h"
#include "platform/unicode.h"
#include "support/registry_store.h"
#include "tests/error_box.h"

namespace fs = std::filesystem;

namespace {

std::u16string FormText(std::string_view name) {
    for (const app::Control& control : app::kFormControls) {
        if (control.name == name) return std::u16string(control.text);
    }
    return std::u16string();
}

}  // namespace

FakeWindow::FakeWindow() : edDir(FormText("EdDir")), edDirpdf(FormText("EdDirpdf")) {}

std::u16string FakeWindow::Text(app::Edit edit) const { return edit == app::Edit::kEdDir ? edDir : edDirpdf; }

void FakeWindow::SetText(app::Edit edit, const std::u16string& text) {
    (edit == app::Edit::kEdDir ? edDir : edDirpdf) = text;
}

std::optional<std::u16string> FakeWindow::RunOpenDialog(const app::OpenDialog& settings) {
    asked.push_back({settings.FileName, settings.InitialDir, settings.FilterIndex});
    std::optional<std::u16string> answer = answers.front();
    answers.pop_front();
    return answer;
}

void FakeWindow::LineAdded(bool oldestDropped) {
    ++added;
    dropped += oldestDropped;
    linesAddedWaiting += waiting > 0;
}

void FakeWindow::ShowLines(bool paint) {
    shown.clear();
    for (const std::u16string& line : log->Lines()) shown.push_back(Utf8(line));
    paints += paint;
}

void HandlersTest::SetUp() {
    ScratchTest::SetUp();
    FixClock(2018, 3, 5, 10, 0, 0);
}

app::ZURuziRadira& HandlersTest::Open() {
    handlers_ = std::make_unique<app::ZURuziRadira>(application_, window_, [this] { return window_.Now(); });
    window_.log = &handlers_->Log();
    handlers_->Create();
    return *handlers_;
}

std::vector<std::string> HandlersTest::LogFile() const {
    std::string bytes = ReadFile(Host(u"C:\\inetpub\\wwwroot\\rudodoro\\bitacora\\ZeriDiradu180305.txt"));
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(bytes.substr(start, end - start));
    }
    return lines;
}

void HandlersTest::SetModified(const fs::path& path, int year, int month, int day) {
    const HostTime noon = Utc(year, month, day, 12, 0, 0);
    ASSERT_TRUE(SetTimes(path, noon, noon)) << path;
}

TEST_F(HandlersTest, OpensWithTheStartUpLineInTheListAndTheFile) {
    Open();
    EXPECT_EQ(Lines(), std::vector<std::string>{kStartUp});
    EXPECT_EQ(LogFile(), std::vector<std::string>{kStartUp});
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(Utf8(window_.edDir), "C:\\FacturasElectronicas\\201803");
}

TEST_F(HandlersTest, CorrectsTheFolderTypedAndSumsItUp) {
    WriteFile(Host(C(u"f\\a.xml")), kRepairable);
    WriteFile(Host(C(u"f\\b.xml")), kRepaired);
    WriteFile(Host(C(u"f\\c.xml")), kNoStamp);
    app::ZURuziRadira& window = Open();
    window_.edDir = C(u"f");
    window.Click(app::Button::kButton1);

    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    std::sort(lines.begin() + 1, lines.end() - 1);  // the walker's order is the folder's
    EXPECT_EQ(lines, (std::vector<std::string>{
                         kStartUp, "No tiene TFD " + Utf8(C(u"f\\c.xml")),
                         "xsi:schemalocation Aplicado a " + Utf8(C(u"f\\a.xml")),
                         "Se verificaron o corrigieron 2 de 3 archivos de la carpeta " + Utf8(C(u"f"))}));
    EXPECT_EQ(LogFile(), Lines());
    EXPECT_EQ(ReadFile(Host(C(u"f\\a.xml"))), kRepaired);
    EXPECT_EQ(window_.waiting, 0);
    EXPECT_EQ(window_.linesAddedWaiting, 3);

    window_.edDir = C(u"no-existe");
    window.Click(app::Button::kButton1);
    EXPECT_EQ(Lines().back(), "Se verificaron o corrigieron 0 de 0 archivos de la carpeta " + Utf8(C(u"no-existe")));
    EXPECT_TRUE(shown_.empty());
}

TEST_F(HandlersTest, TheFolderDialogPutsTheChosenFilesFolderIntoTheEdit) {
    window_.answers = {std::nullopt, C(u"f\\sub\\tmp.xml"), u"C:\\tmp.xml"};
    app::ZURuziRadira& window = Open();
    for (int i = 0; i < 3; ++i) window.Click(app::Button::kButton2);

    std::vector<std::string> lines = Lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"Se selecciono directorio   C:\\FacturasElectronicas\\201803",
                                        "Se selecciono directorio   " + Utf8(C(u"f\\sub")),
                                        "Se selecciono directorio   C:\\"}));
    ASSERT_EQ(window_.asked.size(), 3u);
    EXPECT_EQ(Utf8(window_.asked[0].fileName), "tmp.xml");
    EXPECT_EQ(Utf8(window_.asked[0].initialDir), "C:\\FacturasElectronicas\\201803");
    EXPECT_EQ(Utf8(window_.asked[1].initialDir), "C:\\FacturasElectronicas\\201803");  // the cancel changed nothing
    EXPECT_EQ(window_.asked[2].initialDir, C(u"f\\sub"));
    for (const FakeWindow::Asked& asked : window_.asked) EXPECT_EQ(asked.filterIndex, 1);
    EXPECT_EQ(Utf8(window_.edDir), "C:\\");
}

TEST_F(HandlersTest, AnErrorInABatchIsShownOnceAndTheWindowGoesOn) {
    for (const char16_t* name : {u"a", u"b", u"c", u"d"}) {
        WriteFile(Host(C(u"f\\") + name + u".xml"), kRepairable);
    }
    WriteFile(Host(C(u"f\\viejo.xml")), kRepairable);
    SetModified(Host(C(u"f\\viejo.xml")), 1979, 12, 31);
    window_.answers = {std::nullopt};
    app::ZURuziRadira& window = Open();
    window_.edDir = C(u"f");
    window.Click(app::Button::kButton1);

    // The title is the program file's name without its extension.
    EXPECT_EQ(shown_, (std::vector<Shown>{{"handlers_test", ErrorBox("Error ProcesaArchs: Invalid argument to date "
                                                                     "encode.",
                                                                     platform::ErrorClass::kDateEncode)}}));
    std::vector<std::string> lines = Lines();
    for (const char16_t* name : {u"a", u"b", u"c", u"d"}) {
        std::u16string file = C(u"f\\") + name + u".xml";
        bool handled = std::find(lines.begin(), lines.end(), "xsi:schemalocation Aplicado a " + Utf8(file)) != lines.end();
        EXPECT_EQ(ReadFile(Host(file)), handled ? kRepaired : kRepairable) << Utf8(file);
    }
    for (const std::string& line : lines) EXPECT_EQ(line.find("Se verificaron"), std::string::npos);
    EXPECT_EQ(ReadFile(Host(C(u"f\\viejo.xml"))), kRepairable);
    EXPECT_EQ(window_.waiting, 0);
    // Every line the list shows, shown at the end, then what ended the batch.
    lines.push_back("Error ProcesaArchs: Invalid argument to date encode en " + Utf8(C(u"f\\viejo.xml")));
    EXPECT_EQ(LogFile(), lines);

    window.Click(app::Button::kButton2);
    EXPECT_EQ(Lines().back(), "Se selecciono directorio   " + Utf8(C(u"f")));
    EXPECT_EQ(shown_.size(), 1u);
}

// The log file is the lasting record: it must not claim a repair the box refused.
TEST_F(HandlersTest, ARefusedInvoiceIsShownAndNotLoggedAsRepaired) {
    WriteFile(Host(C(u"f\\a.xml")), kRepairable);
    ASSERT_TRUE(SetDosAttributes(Host(C(u"f\\a.xml")), true, false, false));
    app::ZURuziRadira& window = Open();
    window_.edDir = C(u"f");
    window.Click(app::Button::kButton1);

    EXPECT_EQ(shown_, (std::vector<Shown>{{"handlers_test",
                                           ErrorBox("Error ProcesaArchs: Cannot create file \"" + Utf8(C(u"f\\a.xml")) +
                                                        "\". Access is denied.",
                                                    platform::ErrorClass::kFileCreate, 5)}}));
    EXPECT_EQ(Lines(), std::vector<std::string>{kStartUp});
    EXPECT_EQ(LogFile(), (std::vector<std::string>{kStartUp, "Error ProcesaArchs: Cannot create file \"" +
                                                                 Utf8(C(u"f\\a.xml")) + "\". Access is denied en " +
                                                                 Utf8(C(u"f\\a.xml"))}));
    EXPECT_EQ(ReadFile(Host(C(u"f\\a.xml"))), kRepairable);
}

TEST_F(HandlersTest, AnErrorWhileCreatedIsShownAndTheWindowStillOpens) {
    support::EscribeRegStr(u"tulvo", u"DirBitacora", u"Q:\\bitacora");
    WriteFile(Host(C(u"f\\a.xml")), kRepairable);
    app::ZURuziRadira& window = Open();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(Lines(), std::vector<std::string>{kStartUp});

    support::EscribeRegStr(u"tulvo", u"DirBitacora", C(u"bitacora"));
    window_.edDir = C(u"f");
    window.Click(app::Button::kButton1);
    EXPECT_EQ(Lines().back(), "Se verificaron o corrigieron 1 de 1 archivos de la carpeta " + Utf8(C(u"f")));
    EXPECT_EQ(ReadFile(Host(C(u"f\\a.xml"))), kRepaired);
}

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
    for (const Case& c : cases) EXPECT_EQ(app::ErrorBoxText(c.message), c.text) << Utf8(c.message);
}

TEST_F(HandlersTest, TheListIsToldOfEveryLineAndOfTheOnesDroppedPastTheBound) {
    app::ZURuziRadira& window = Open();
    for (int n = 1; n <= 2000; ++n) window.log1(u"l" + std::u16string(1, static_cast<char16_t>(u'0' + n % 10)));
    EXPECT_EQ(window_.added, 2001);
    EXPECT_EQ(window_.dropped, 1);
    ASSERT_EQ(Lines().size(), 2000u);
    EXPECT_EQ(Lines().front(), "l1");
    EXPECT_EQ(LogFile().size(), 2001u);
    EXPECT_EQ(window_.paints, 0);  // out of a batch the list keeps up by itself
}

TEST_F(HandlersTest, ABatchWaitsAndPaintsTheListAtABoundedRate) {
    for (int i = 0; i < 300; ++i) WriteFile(Host(C(u"f\\") + platform::DecodeUtf8(std::to_string(i)).value() + u".xml"), kNoStamp);
    app::ZURuziRadira& window = Open();
    window_.edDir = C(u"f");
    // The clock is read for each line and for each file's progress.
    window_.step = std::chrono::milliseconds(10);
    window.Click(app::Button::kButton1);

    EXPECT_EQ(window_.linesAddedWaiting, 301);  // the summary too, before the cursor goes back
    EXPECT_EQ(window_.waiting, 0);
    // One paint every 200 ms of a batch whose lines come 20 ms apart.
    EXPECT_GE(window_.paints, 301 / 10);
    EXPECT_LE(window_.paints, 301 / 10 + 1);
    EXPECT_EQ(Lines().size(), 302u);  // shown whole when it ends
}

TEST_F(HandlersTest, ABatchShowsItsProgressFromTheClickToItsEndAtABoundedRate) {
    using State = app::BatchProgress::State;
    for (int i = 0; i < 30; ++i) WriteFile(Host(C(u"f\\") + platform::DecodeUtf8(std::to_string(i)).value() + u".xml"), kNoStamp);
    app::ZURuziRadira& window = Open();
    window_.edDir = C(u"f");
    // Read for the listing, then for each file's line and its count: the
    // file k is counted at 30 + 20 k ms, and shown 200 ms after the last one.
    window_.step = std::chrono::milliseconds(10);
    window.Click(app::Button::kButton1);
    EXPECT_EQ(window_.progress, (std::vector<app::BatchProgress>{{State::kWorking},
                                                                 {State::kPart, 0, 30},
                                                                 {State::kPart, 10, 30},
                                                                 {State::kPart, 20, 30},
                                                                 {State::kPart, 30, 30},
                                                                 {}}));
    EXPECT_EQ(Lines().back(), "Se verificaron o corrigieron 0 de 30 archivos de la carpeta " + Utf8(C(u"f")));

    // A folder with nothing to count is working until it ends; an error ends it too.
    WriteFile(Host(C(u"g\\viejo.xml")), kRepairable);
    SetModified(Host(C(u"g\\viejo.xml")), 1979, 12, 31);
    for (const char16_t* folder : {u"no-existe", u"g"}) {
        window_.progress.clear();
        window_.edDir = C(folder);
        window.Click(app::Button::kButton1);
        const app::BatchProgress firstShown = std::u16string_view(folder) == u"g" ? app::BatchProgress{State::kPart, 0, 1}
                                                                                  : app::BatchProgress{State::kWorking};
        EXPECT_EQ(window_.progress, (std::vector<app::BatchProgress>{{State::kWorking}, firstShown, {}}))
            << Utf8(folder);
    }
    EXPECT_EQ(shown_.size(), 1u);
}

class OrganizerHandlersTest : public HandlersTest {
protected:
    void WritePdf(const std::u16string& path, int year, int month) {
        WriteFile(Host(path), "%PDF " + Utf8(path));
        SetModified(Host(path), year, month, 15);
    }
};

TEST_F(OrganizerHandlersTest, MovesTheFilesOfTheFolderTyped) {
    WritePdf(C(u"pdf\\a.pdf"), 2018, 3);
    WritePdf(C(u"pdf\\c.pdf"), 2017, 12);
    app::ZURuziRadira& window = Open();
    window_.edDirpdf = C(u"pdf");
    window.Click(app::Button::kButton3);
    EXPECT_EQ(Lines().back(), "Se organizaron  2 de 2 archivos");
    EXPECT_TRUE(Exists(Host(C(u"pdf\\201803\\a.pdf"))));
    EXPECT_TRUE(Exists(Host(C(u"pdf\\201712\\c.pdf"))));
    EXPECT_EQ(window_.waiting, 0);
    EXPECT_EQ(window_.linesAddedWaiting, 1);
}

TEST_F(OrganizerHandlersTest, AFilePickedIsWalkedAsAFolderAndMovedAlone) {
    WritePdf(C(u"pdf\\201803\\a.pdf"), 2018, 3);
    window_.answers = {C(u"pdf\\201803\\a.pdf")};
    app::ZURuziRadira& window = Open();
    window_.edDirpdf = C(u"pdf");
    window.Click(app::Button::kButton4);
    ASSERT_EQ(window_.asked.size(), 1u);
    EXPECT_EQ(window_.asked[0].initialDir, C(u"pdf"));
    EXPECT_EQ(window_.asked[0].filterIndex, 2);
    EXPECT_EQ(window_.edDirpdf, C(u"pdf\\201803\\a.pdf"));
    EXPECT_EQ(Lines().back(), "Se selecciono directorio   " + Utf8(C(u"pdf\\201803\\a.pdf")));

    window.Click(app::Button::kButton3);
    EXPECT_EQ(Lines().back(), "Se organizaron  0 de 0 archivos");

    window.Click(app::Button::kButton5);
    EXPECT_EQ(Lines().back(), "ok");
    EXPECT_TRUE(Exists(Host(C(u"pdf\\201803\\201803\\a.pdf"))));

    // Gone now, so its time cannot be read: an error box and no line.
    std::size_t lines = Lines().size();
    window.Click(app::Button::kButton5);
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_EQ(Lines().size(), lines);
}

TEST_F(OrganizerHandlersTest, TheTestButtonReportsARefusedMoveAndAFolderByTheErrorBox) {
    WritePdf(C(u"pdf\\a.pdf"), 2018, 3);
    WriteFile(Host(C(u"pdf\\201803\\a.pdf")), "ya estaba");
    fs::create_directories(Host(C(u"fe-pdf")));
    app::ZURuziRadira& window = Open();
    window_.edDirpdf = C(u"fe-pdf");
    window.Click(app::Button::kButton5);
    EXPECT_EQ(shown_,
              (std::vector<Shown>{
                  {"handlers_test", ErrorBox("Invalid argument to date encode.", platform::ErrorClass::kDateEncode)}}));
    EXPECT_EQ(Lines(), std::vector<std::string>{kStartUp});

    window_.edDirpdf = C(u"pdf\\a.pdf");
    window.Click(app::Button::kButton5);
    EXPECT_EQ(Lines().back(), "error");
    EXPECT_EQ(ReadFile(Host(C(u"pdf\\201803\\a.pdf"))), "ya estaba");
}
