// The Win32 window's own part, through its real controls on a display.
#include <gtest/gtest.h>

#include <windows.h>

#include <commdlg.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/aplicacion.h"
#include "app/form.h"
#include "platform/error.h"
#include "platform/unicode.h"
#include "tests/scratch.h"
#include "tests/error_box.h"
#include "tests/stamp_texts.h"
#include "ui-win32/win32_window.h"

namespace {

const std::string kRepairable = Invoice(kOpening + kUuid);
const std::string kNoStamp = Invoice("");

std::string TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return Utf8(std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::string ClassOf(HWND window) {
    wchar_t name[64] = L"";
    ::GetClassNameW(window, name, 64);
    return Utf8(reinterpret_cast<const char16_t*>(name));
}

std::vector<std::string> ListLines(HWND list) {
    std::vector<std::string> lines;
    LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring line(static_cast<std::size_t>(::SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        line.resize(static_cast<std::size_t>(::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()))));
        lines.push_back(Utf8(std::u16string(reinterpret_cast<const char16_t*>(line.data()), line.size())));
    }
    return lines;
}

// Where a control stands inside its parent.
app::Rect PlaceOf(HWND control) {
    RECT r;
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Runs the messages a window's show and resize leave, as the loop would.
void Pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

void PrintTo(const app::Rect& r, std::ostream* os) {
    *os << r.left << "," << r.top << " " << r.width << "x" << r.height;
}

}  // namespace

namespace app {
using ::PrintTo;
}  // namespace app

class Win32WindowTest : public ScratchTest {
protected:
    struct Shown {
        std::string title, text;
        bool operator==(const Shown&) const = default;
    };

    void SetUp() override {
        ScratchTest::SetUp();
        FixClock(2018, 3, 5, 10, 0, 0);
    }
    void TearDown() override {
        window_.reset();
        ScratchTest::TearDown();
    }

    // Opens the window, shown; od1 takes its answers from answers_, in turn,
    // and the taskbar button is made by taskbar (the system's by default).
    win32ui::Win32Window& Open(win32ui::TaskbarMaker taskbar = {}) {
        window_ = std::make_unique<win32ui::Win32Window>(
            application_,
            [this](const app::OpenDialog& dialog) {
                askedDirs_.push_back(Utf8(dialog.InitialDir));
                std::optional<std::u16string> answer = answers_.front();
                answers_.pop_front();
                return answer;
            },
            std::move(taskbar));
        window_->Show();
        Pump();
        return *window_;
    }

    HWND operator[](const char* name) const { return window_->Control(name); }

    std::string NameOf(HWND control) const {
        for (const app::Control& c : app::kFormControls) {
            if (window_->Control(c.name) == control) return std::string(c.name);
        }
        return "?";
    }

    // Visible, and inside visible parents, as the form opens.
    static bool ShownInForm(std::string_view name) {
        for (const app::Control& c : app::kFormControls) {
            if (c.name == name) return c.visible && (c.parent.empty() || ShownInForm(c.parent));
        }
        return false;
    }

    void Type(const char* edit, const std::u16string& text) {
        ::SetWindowTextW((*this)[edit], reinterpret_cast<const wchar_t*>(text.c_str()));
    }
    // A click as the button makes it: down and up, its notice to the window.
    void Click(const char* button) { ::SendMessageW((*this)[button], BM_CLICK, 0, 0); }

    std::vector<Shown> shown_;
    app::Aplicacion application_{[this](const std::u16string& title, const std::u16string& text) {
        shown_.push_back({Utf8(title), Utf8(text)});
    }};
    std::unique_ptr<win32ui::Win32Window> window_;
    std::deque<std::optional<std::u16string>> answers_;
    std::vector<std::string> askedDirs_;
};

TEST_F(Win32WindowTest, TheControlsAreTheFormsWithItsTextsAndFont) {
    win32ui::Win32Window& window = Open();
    // The form's font where the system has it (Windows does; Wine here has
    // not), else the system's dialog font.
    const std::string face = win32ui::FontExists(L"MS Sans Serif") ? "MS Sans Serif" : "MS Shell Dlg";
    EXPECT_EQ(TextOf(window.Handle()), "CFDI Velmor 2018");
    EXPECT_TRUE(shown_.empty());
    struct Kind {
        app::ControlKind kind;
        const char* className;
    } kinds[] = {{app::ControlKind::kPanel, "DodeZededo2018.Panel"}, {app::ControlKind::kListBox, "ListBox"},
                 {app::ControlKind::kGroupBox, "Button"},            {app::ControlKind::kLabel, "Static"},
                 {app::ControlKind::kEdit, "Edit"},                  {app::ControlKind::kButton, "Button"}};
    for (const app::Control& control : app::kFormControls) {
        HWND made = window.Control(control.name);
        ASSERT_NE(made, nullptr) << control.name;
        EXPECT_EQ(::IsWindowVisible(made) != 0, ShownInForm(control.name)) << control.name;
        EXPECT_EQ(::GetParent(made), control.parent.empty() ? window.Handle() : window.Control(control.parent))
            << control.name;
        for (const Kind& kind : kinds) {
            if (kind.kind == control.kind) {
                EXPECT_EQ(ClassOf(made), kind.className) << control.name;
            }
        }
        if (control.kind == app::ControlKind::kPanel) continue;
        if (control.kind != app::ControlKind::kListBox) {
            EXPECT_EQ(TextOf(made), Utf8(control.text)) << control.name;
        }
        LOGFONTW font{};
        ASSERT_TRUE(::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(made, WM_GETFONT, 0, 0)), sizeof font, &font));
        EXPECT_EQ(font.lfHeight, -11) << control.name;
        EXPECT_EQ(Utf8(reinterpret_cast<const char16_t*>(font.lfFaceName)), face) << control.name;
    }
    EXPECT_EQ(::GetWindowLongW(window.Control("GroupBox1"), GWL_STYLE) & BS_TYPEMASK, BS_GROUPBOX);
    EXPECT_EQ(::SendMessageW(window.Control("lb1"), LB_GETITEMHEIGHT, 0, 0), 13);
    EXPECT_EQ(ListLines(window.Control("lb1")),
              std::vector<std::string>{"Correccion tfd   : xsi:schemaLocation 180305 "});
}

TEST_F(Win32WindowTest, TheControlsStandWhereTheFormSaysAndDockedOnesFollowAResize) {
    win32ui::Win32Window& window = Open();
    RECT outer, client;
    ::GetWindowRect(window.Handle(), &outer);
    ::GetClientRect(window.Handle(), &client);
    EXPECT_EQ(outer.left, 204);
    EXPECT_EQ(outer.top, 125);
    EXPECT_EQ(client.right, 683);
    EXPECT_EQ(client.bottom, 470);
    struct Place {
        const char* name;
        app::Rect rect;
    };
    auto check = [&](const std::vector<Place>& places) {
        for (const Place& place : places) EXPECT_EQ(PlaceOf(window.Control(place.name)), place.rect) << place.name;
    };
    const std::vector<Place> fixed = {
        {"EdDir", {18, 33, 441, 21}}, {"EdDirpdf", {18, 46, 441, 21}}, {"Button5", {384, 11, 75, 25}}};
    check(fixed);
    check({{"Panel1", {0, 0, 683, 470}},
           {"lb1", {1, 161, 681, 308}},
           {"Panel2", {1, 1, 681, 160}},
           {"GroupBox1", {1, 1, 679, 78}},
           {"Button1", {507, 15, 170, 61}},
           {"Button2", {482, 15, 25, 61}}});
    // A label grows past its width only where the font is wider.
    for (Place label : {Place{"Label1", {0, 16, 129, 13}}, Place{"Label2", {18, 27, 128, 13}}}) {
        app::Rect r = PlaceOf(window.Control(label.name));
        EXPECT_EQ(r.left, label.rect.left);
        EXPECT_EQ(r.top, label.rect.top);
        EXPECT_EQ(r.height, 13);
        EXPECT_GE(r.width, label.rect.width);
    }

    ::ShowWindow(window.Control("GroupBox2"), SW_SHOW);
    RECT wanted{0, 0, 800, 600};
    ::AdjustWindowRectEx(&wanted, static_cast<DWORD>(::GetWindowLongW(window.Handle(), GWL_STYLE)), FALSE, 0);
    ::SetWindowPos(window.Handle(), nullptr, 0, 0, wanted.right - wanted.left, wanted.bottom - wanted.top,
                   SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    check(fixed);
    check({{"Panel1", {0, 0, 800, 600}},
           {"lb1", {1, 161, 798, 438}},
           {"Panel2", {1, 1, 798, 160}},
           {"GroupBox1", {1, 1, 796, 78}},
           {"Button1", {624, 15, 170, 61}},
           {"Button2", {599, 15, 25, 61}},
           {"GroupBox2", {1, 79, 796, 75}},
           {"Button3", {624, 15, 170, 58}},
           {"Button4", {599, 15, 25, 58}}});
    EXPECT_TRUE(::IsWindowVisible(window.Control("Button3")));
    EXPECT_FALSE(::IsWindowVisible(window.Control("Button5")));
}

TEST_F(Win32WindowTest, AClickRunsTheBatchAndTheListEndsOnItsSummary) {
    WriteFile(Host(C(u"f\\a.xml")), kRepairable);
    WriteFile(Host(C(u"f\\c.xml")), kNoStamp);
    win32ui::Win32Window& window = Open();
    Type("EdDir", C(u"f"));
    Click("Button1");
    std::vector<std::string> lines = ListLines(window.Control("lb1"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.back(), "Se verificaron o corrigieron 1 de 2 archivos de la carpeta " + Utf8(C(u"f")));
    EXPECT_EQ(::SendMessageW(window.Control("lb1"), LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_ARROW));

    // The dialog's answer goes into the edit through the real control.
    answers_ = {C(u"f\\sub\\tmp.xml")};
    Click("Button2");
    EXPECT_EQ(askedDirs_, std::vector<std::string>{Utf8(C(u"f"))});
    EXPECT_EQ(TextOf(window.Control("EdDir")), Utf8(C(u"f\\sub")));
    EXPECT_EQ(ListLines(window.Control("lb1")).back(), "Se selecciono directorio   " + Utf8(C(u"f\\sub")));
    EXPECT_TRUE(shown_.empty());
}

TEST_F(Win32WindowTest, AnErrorIsShownInTheBoxAndTheWindowGoesOn) {
    win32ui::Win32Window& window = Open();
    ::ShowWindow(window.Control("GroupBox2"), SW_SHOW);
    Type("EdDirpdf", C(u"no-existe.pdf"));
    Click("Button5");  // hidden, yet its handler is what a click runs
    EXPECT_EQ(shown_, (std::vector<Shown>{{"win32_window_test",
                                           ErrorBox("Invalid argument to date encode.",
                                                    platform::ErrorClass::kDateEncode)}}));
    EXPECT_EQ(ListLines(window.Control("lb1")).size(), 1u);
    answers_ = {std::nullopt};
    Click("Button2");
    EXPECT_EQ(ListLines(window.Control("lb1")).size(), 2u);
}

TEST_F(Win32WindowTest, TheListKeepsTheLast2000LinesWithTheLastInView) {
    win32ui::Win32Window& window = Open();
    for (int n = 1; n <= 2000; ++n) window.Handlers().log1(platform::DecodeUtf8(std::to_string(n)).value());
    HWND list = window.Control("lb1");
    std::vector<std::string> lines = ListLines(list);
    ASSERT_EQ(lines.size(), 2000u);
    EXPECT_EQ(lines.front(), "1");
    EXPECT_EQ(lines.back(), "2000");
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 1999);
    RECT item, area;
    ::SendMessageW(list, LB_GETITEMRECT, 1999, reinterpret_cast<LPARAM>(&item));
    ::GetClientRect(list, &area);
    EXPECT_GE(item.top, 0);
    EXPECT_LE(item.bottom, area.bottom);
}

TEST_F(Win32WindowTest, TabAndEnterGoAsInADialog) {
    win32ui::Win32Window& window = Open();
    std::vector<std::string> order;
    HWND at = window.Control("lb1");
    for (int i = 0; i < 5; ++i) {
        order.push_back(NameOf(at));
        at = ::GetNextDlgTabItem(window.Handle(), at, FALSE);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"lb1", "EdDir", "Button1", "Button2", "lb1"}));

    // Through the loop: Tab moves the focus on, Enter presses the focused button.
    ::SetFocus(window.Control("Button1"));
    MSG tab{::GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    window.Dispatch(tab);
    EXPECT_EQ(::GetFocus(), window.Control("Button2"));
    answers_ = {std::nullopt};
    MSG enter{::GetFocus(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    window.Dispatch(enter);
    EXPECT_EQ(askedDirs_.size(), 1u);
    // Enter in an edit presses nothing: the form has no default button.
    ::SetFocus(window.Control("EdDir"));
    MSG enterInEdit{::GetFocus(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    window.Dispatch(enterInEdit);
    Pump();
    EXPECT_EQ(askedDirs_.size(), 1u);
    EXPECT_EQ(ListLines(window.Control("lb1")).size(), 2u);
}

namespace {

// Answers the system dialog the test thread is about to show, from inside
// its modal loop: notes its title, its message and the folder it shows,
// then presses one of its buttons.
class DialogAnswer {
public:
    explicit DialogAnswer(int button) {
        answer_ = this;
        button_ = button;
        timer_ = ::SetTimer(nullptr, 0, 100, Tick);
    }
    ~DialogAnswer() {
        ::KillTimer(nullptr, timer_);
        answer_ = nullptr;
    }
    std::string title, text, folder;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (!answer_) return;
        ::EnumThreadWindows(::GetCurrentThreadId(), Answer, 0);
    }
    static BOOL CALLBACK Answer(HWND window, LPARAM) {
        if (ClassOf(window) != "#32770" || !::IsWindowVisible(window)) return TRUE;
        answer_->title = TextOf(window);
        // A message box's text is its static control 0xFFFF.
        if (HWND text = ::GetDlgItem(window, 0xFFFF)) answer_->text = TextOf(text);
        wchar_t folder[MAX_PATH] = L"";
        if (::SendMessageW(window, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder)) > 0) {
            answer_->folder = Utf8(reinterpret_cast<const char16_t*>(folder));
        }
        ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED), 0);
        answer_ = nullptr;
        return FALSE;
    }
    static inline DialogAnswer* answer_ = nullptr;
    static inline int button_ = 0;
    UINT_PTR timer_;
};

}  // namespace

TEST_F(Win32WindowTest, TheSystemDialogOpensInTheEditsFolderAndTakesTheProposedName) {
    win32ui::Win32Window& window = Open();
    std::filesystem::create_directories(Host(C(u"f\\vacia")));
    app::OpenDialog od1([&](const app::OpenDialog& settings) {
        return win32ui::RunOpenFileDialog(window.Handle(), settings);
    });
    od1.InitialDir = C(u"f\\vacia");
    od1.FileName = C(u"otra\\tmp.xml");  // only its name is proposed
    {
        DialogAnswer answer(IDOK);
        ASSERT_TRUE(od1.Execute());
        EXPECT_EQ(answer.folder, Utf8(C(u"f\\vacia")));
    }
    EXPECT_EQ(od1.FileName, C(u"f\\vacia\\tmp.xml"));  // a name that does not exist
    {
        DialogAnswer answer(IDCANCEL);
        EXPECT_FALSE(od1.Execute());
    }
    EXPECT_EQ(od1.FileName, C(u"f\\vacia\\tmp.xml"));
}

TEST_F(Win32WindowTest, TheErrorBoxIsTheSystemsWithTheTitleAndTheMessage) {
    Open();
    app::Aplicacion application(win32ui::ShowErrorBox);
    DialogAnswer answer(IDOK);
    application.ShowException(platform::Error(u"No se puede leer la carpeta C:\\a\u00f1o"));
    EXPECT_EQ(answer.title, "win32_window_test");
    // The message as the system's own box gives it, then what to do.
    EXPECT_EQ(answer.text, ErrorBox("No se puede leer la carpeta C:\\a\u00f1o.", platform::ErrorClass::kOther));
}

namespace {

// What the list sees while a batch runs: its paints, and the cursor at each.
struct PaintWatch {
    static inline WNDPROC system = nullptr;
    static inline int paints = 0, waitPaints = 0;
    static LRESULT CALLBACK Proc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_PAINT) {
            ++paints;
            waitPaints += ::GetCursor() == ::LoadCursorW(nullptr, IDC_WAIT);
        }
        return ::CallWindowProcW(system, list, message, wParam, lParam);
    }
};

}  // namespace

TEST_F(Win32WindowTest, ABatchShowsTheWaitCursorAndPaintsTheListWithoutRunningTheLoop) {
    for (int i = 0; i < 300; ++i) WriteFile(Host(C(u"f\\") + platform::DecodeUtf8(std::to_string(i)).value() + u".xml"), kNoStamp);
    win32ui::Win32Window& window = Open();
    Type("EdDir", C(u"f"));
    HWND list = window.Control("lb1");
    PaintWatch::system = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PaintWatch::Proc)));
    PaintWatch::paints = PaintWatch::waitPaints = 0;
    // Handled only if the message loop runs.
    ::PostMessageW(list, WM_NULL, 0, 0);

    const auto start = std::chrono::steady_clock::now();
    Click("Button1");
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    const int paints = PaintWatch::paints, waitPaints = PaintWatch::waitPaints;
    ::SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PaintWatch::system));

    EXPECT_GE(paints, 1);                       // painted while the batch ran
    EXPECT_LE(paints, 2 + milliseconds / 200);  // but not at every line
    EXPECT_EQ(waitPaints, paints);
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(ListLines(list).size(), 302u);
    MSG message;
    EXPECT_TRUE(::PeekMessageW(&message, list, WM_NULL, WM_NULL, PM_NOREMOVE));  // the loop did not run
}

namespace {

// The Ctrl key held as the thread's input state says, as the loop would have
// it after the key went down; let go at the end.
class CtrlHeld {
public:
    CtrlHeld() { Set(0x80); }
    ~CtrlHeld() { Set(0); }
    CtrlHeld(const CtrlHeld&) = delete;
    CtrlHeld& operator=(const CtrlHeld&) = delete;

private:
    static void Set(BYTE state) {
        BYTE keys[256];
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = keys[VK_LCONTROL] = state;
        ::SetKeyboardState(keys);
    }
};

// Hands the queue's messages to the window's own dispatch, as its loop does.
void PumpThrough(win32ui::Win32Window& window) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) window.Dispatch(message);
}

void Key(win32ui::Win32Window& window, UINT message, WPARAM key) {
    MSG msg{::GetFocus(), message, key, 1, 0, {}};
    window.Dispatch(msg);
}

}  // namespace

TEST_F(Win32WindowTest, CtrlASelectsAFolderBoxsWholeTextAndTypingThenReplacesIt) {
    win32ui::Win32Window& window = Open();
    ::ShowWindow(window.Control("GroupBox2"), SW_SHOW);
    for (const char* name : {"EdDir", "EdDirpdf"}) {
        HWND edit = window.Control(name);
        const std::string before = TextOf(edit);
        ASSERT_FALSE(before.empty()) << name;
        ::SetFocus(edit);
        ::SendMessageW(edit, EM_SETSEL, 3, 3);
        {
            CtrlHeld ctrl;
            Key(window, WM_KEYDOWN, VK_CONTROL);
            Key(window, WM_KEYDOWN, 'A');
            MSG typed;
            EXPECT_FALSE(::PeekMessageW(&typed, nullptr, WM_CHAR, WM_CHAR, PM_NOREMOVE)) << name;
            PumpThrough(window);
            Key(window, WM_KEYUP, 'A');
            Key(window, WM_KEYUP, VK_CONTROL);
        }
        DWORD start = 0, end = 0;
        ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u) << name;
        EXPECT_EQ(end, static_cast<DWORD>(::GetWindowTextLengthW(edit))) << name;
        EXPECT_EQ(TextOf(edit), before) << name;

        for (wchar_t c : std::wstring(L"D:\\x")) Key(window, WM_CHAR, c);
        PumpThrough(window);
        EXPECT_EQ(TextOf(edit), "D:\\x") << name;
    }
    // Without Ctrl, A is a letter like any other.
    Key(window, WM_KEYDOWN, 'A');
    PumpThrough(window);
    EXPECT_EQ(TextOf(window.Control("EdDirpdf")), "D:\\xa");
}

namespace {

bool ScrollsSideways(HWND list) { return (::GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL) != 0; }

// How far the list scrolls sideways: the width it can show whole.
int SidewaysRange(HWND list) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE;
    if (!::GetScrollInfo(list, SB_HORZ, &info)) return 0;
    return info.nMax + 1;
}

int TextWidthIn(HWND list, const std::u16string& text) {
    HDC dc = ::GetDC(list);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.c_str()), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(list, dc);
    return size.cx;
}

}  // namespace

TEST_F(Win32WindowTest, AScrollBarReachesTheEndOfALineWiderThanTheListWhileItIsThere) {
    win32ui::Win32Window& window = Open();
    HWND list = window.Control("lb1");
    window.Handlers().log1(u"corta");
    Pump();
    EXPECT_FALSE(ScrollsSideways(list));

    const std::u16string line =
        u"xsi:schemalocation Aplicado a C:\\FacturasElectronicas\\201803\\" + std::u16string(120, u'm') + u".xml";
    RECT area;
    ::GetClientRect(list, &area);
    ASSERT_GT(TextWidthIn(list, line), area.right);
    window.Handlers().log1(line);
    window.Handlers().log1(u"otra corta");
    Pump();
    EXPECT_TRUE(ScrollsSideways(list));
    EXPECT_GE(SidewaysRange(list), TextWidthIn(list, line));

    // Gone past the list's bound, the long line takes its bar with it.
    for (std::size_t n = 0; n < app::ActivityLog::kMaxLines; ++n) window.Handlers().log1(u"corta");
    Pump();
    EXPECT_FALSE(ScrollsSideways(list));
}

namespace {

// A taskbar button that notes what it is shown.
struct NotedButton : win32ui::TaskbarButton {
    explicit NotedButton(std::vector<app::BatchProgress>& shown) : shown(shown) {}
    void Show(const app::BatchProgress& progress) noexcept override { shown.push_back(progress); }
    std::vector<app::BatchProgress>& shown;
};

}  // namespace

TEST_F(Win32WindowTest, TheTaskbarButtonShowsABatchsProgressOnceTheSystemSaysItIsThere) {
    using State = app::BatchProgress::State;
    WriteFile(Host(C(u"f\\a.xml")), kRepairable);
    WriteFile(Host(C(u"f\\c.xml")), kNoStamp);
    std::vector<HWND> made;
    std::vector<app::BatchProgress> shown;
    win32ui::Win32Window& window = Open([&](HWND button) {
        made.push_back(button);
        return std::make_unique<NotedButton>(shown);
    });
    Type("EdDir", C(u"f"));
    Click("Button1");
    EXPECT_TRUE(made.empty());  // no button yet: nothing to show it on

    ::SendMessageW(window.Handle(), ::RegisterWindowMessageW(L"TaskbarButtonCreated"), 0, 0);
    EXPECT_EQ(made, std::vector<HWND>{window.Handle()});
    Click("Button1");
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.front().state, State::kWorking);
    EXPECT_EQ(shown[1].state, State::kPart);
    EXPECT_EQ(shown[1].done, 0u);
    // Then at most a few times a second, each further on, until it is cleared.
    for (std::size_t i = 1; i + 1 < shown.size(); ++i) {
        EXPECT_EQ(shown[i].state, State::kPart) << i;
        EXPECT_EQ(shown[i].total, 2u) << i;
        if (i > 1) {
            EXPECT_GT(shown[i].done, shown[i - 1].done) << i;
        }
    }
    EXPECT_EQ(shown.back(), app::BatchProgress{});
    EXPECT_EQ(ListLines(window.Control("lb1")).back(),
              "Se verificaron o corrigieron 1 de 2 archivos de la carpeta " + Utf8(C(u"f")));

    // An error ends the batch, and its progress with it.
    shown.clear();
    Type("EdDir", C(u"g"));
    WriteFile(Host(C(u"g\\viejo.xml")), kRepairable);
    const HostTime before1980 = Utc(1979, 12, 31, 12, 0, 0);
    ASSERT_TRUE(SetTimes(Host(C(u"g\\viejo.xml")), before1980, before1980));
    Click("Button1");
    EXPECT_EQ(shown_.size(), 1u);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().state, State::kWorking);
    EXPECT_EQ(shown.back(), app::BatchProgress{});
}
