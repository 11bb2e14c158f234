#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "app/ZUvozAviraz2018.h"
#include "app/aplicacion.h"
#include "tests/scratch.h"
#include "tests/stamp_texts.h"

inline const std::string kRepairable = Invoice(kOpening + kUuid);
inline const std::string kRepaired = Invoice(kOpening + " " + kAttribute + " " + kUuid);
inline const std::string kNoStamp = Invoice("");
inline const char kStartUp[] = "Correccion tfd   : xsi:schemaLocation 180305 ";

namespace app {
inline void PrintTo(const BatchProgress& p, std::ostream* os) {
    *os << static_cast<int>(p.state) << ":" << p.done << "/" << p.total;
}
}  // namespace app

// A window as the handlers see it, with nothing of a toolkit: edits that
// start from the form's texts, a list that shows the log's lines when told,
// a dialog answered from a queue, a taskbar button that notes its progress
// and a clock that moves when read.
class FakeWindow final : public app::WindowControls {
public:
    struct Asked {
        std::u16string fileName, initialDir;
        int filterIndex;
    };

    FakeWindow();

    std::u16string Text(app::Edit edit) const override;
    void SetText(app::Edit edit, const std::u16string& text) override;
    std::optional<std::u16string> RunOpenDialog(const app::OpenDialog& settings) override;
    void BeginWait() override { ++waiting; }
    void EndWait() override { --waiting; }
    void LineAdded(bool oldestDropped) override;
    void ShowLines(bool paint) override;
    void ShowProgress(const app::BatchProgress& shown) override { progress.push_back(shown); }

    // The clock the handlers read: one step further at each reading.
    std::chrono::steady_clock::time_point Now() { return now += step; }

    const app::ActivityLog* log = nullptr;
    std::u16string edDir, edDirpdf;
    std::deque<std::optional<std::u16string>> answers;
    std::vector<Asked> asked;
    int waiting = 0;
    // What the list shows, and how often it was painted during a batch.
    std::vector<std::string> shown;
    int added = 0, dropped = 0, paints = 0, linesAddedWaiting = 0;
    std::vector<app::BatchProgress> progress;
    std::chrono::steady_clock::time_point now{};
    std::chrono::milliseconds step{0};
};

class HandlersTest : public ScratchTest {
protected:
    struct Shown {
        std::string title, text;
        bool operator==(const Shown&) const = default;
    };

    void SetUp() override;

    // Last written at noon UTC that day.
    static void SetModified(const std::filesystem::path& path, int year, int month, int day);

    // The handlers over window_, created as the window opens.
    app::ZURuziRadira& Open();

    std::vector<std::string> Lines() const { return window_.shown; }
    std::vector<std::string> LogFile() const;

    FakeWindow window_;
    std::vector<Shown> shown_;
    app::Aplicacion application_{[this](const std::u16string& title, const std::u16string& text) {
        shown_.push_back({Utf8(title), Utf8(text)});
    }};
    std::unique_ptr<app::ZURuziRadira> handlers_;
};
