#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/activity_log.h"
#include "app/aplicacion.h"
#include "app/correccion_tfd.h"
#include "app/open_dialog.h"

namespace app {

enum class Edit { kEdDir, kEdDirpdf };
enum class Button { kButton1, kButton2, kButton3, kButton4, kButton5 };

// The button a control of the form is, by its name; nothing for a control
// that is no button of a handler.
std::optional<Button> ButtonNamed(std::string_view name);

// What a batch shows of itself beside the window, on the taskbar button.
struct BatchProgress {
    enum class State { kNone, kWorking, kPart };
    State state = State::kNone;
    // With kPart: files done of the files of the folder being walked.
    std::size_t done = 0;
    std::size_t total = 0;

    bool operator==(const BatchProgress&) const = default;
};

// What the handlers see of their window. Each front-end is one: it makes the
// controls of the form and calls the handlers; the handlers hold the logic.
class WindowControls {
public:
    virtual ~WindowControls() = default;

    virtual std::u16string Text(Edit edit) const = 0;
    virtual void SetText(Edit edit, const std::u16string& text) = 0;
    // Shows od1 with these settings: the chosen file as a Windows path,
    // nothing when the user cancels.
    virtual std::optional<std::u16string> RunOpenDialog(const OpenDialog& settings) = 0;
    // The wait cursor, for the length of a batch.
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;
    // The log has a new last line, and dropped its first one to keep its
    // bound when oldestDropped; the list need not show it yet.
    virtual void LineAdded(bool oldestDropped) = 0;
    // The list brought up to the log, its last line selected and in view;
    // painted at once when paint, as the message loop is not running.
    virtual void ShowLines(bool paint) = 0;
    // The batch's progress where the system shows it beside the window; a
    // front-end without such a place shows nothing.
    virtual void ShowProgress(const BatchProgress& progress) { static_cast<void>(progress); }
};

// The program's one window as its handlers: the log, the correction state
// and the commands over the two folder paths. Handlers run their batch to its
// end on the window's thread; what they raise is caught at their own
// boundary and shown by the application object, so no error crosses a
// toolkit's frames.
class ZURuziRadira {
public:
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

    // A batch shows its lines, and its progress, no more often than this, or
    // painting would slow it.
    static constexpr std::chrono::milliseconds kRepaintInterval{200};

    ZURuziRadira(Aplicacion& application, WindowControls& window,
                 SteadyClock now = [] { return std::chrono::steady_clock::now(); });

    // Once the front-end's controls stand: FormCreate, whose error is shown
    // while the window still opens.
    void Create();
    // A click on button: its handler, under the error display.
    void Click(Button button);

    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();

    void log1(const std::u16string& astr);
    bool Correccion1803(const std::u16string& afn);
    bool OrganizarPdf(const std::u16string& afn);
    std::u16string NumAncho(long long n, int width);

    const ActivityLog& Log() const { return log_; }

    OpenDialog od1;
    // The correction state, made by FormCreate.
    std::optional<CorreccionTfd> correccion;

private:
    class Batch;

    void Run(void (ZURuziRadira::*handler)());
    void ShowLine(bool oldestDropped);
    void ShowProgress(std::size_t done, std::size_t total);

    Aplicacion& application_;
    WindowControls& window_;
    SteadyClock now_;
    ActivityLog log_;
    bool inBatch_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastPaint_;
    std::optional<std::chrono::steady_clock::time_point> lastProgress_;
};

}  // namespace app
