#include "app/ZUvozAviraz2018.h"

#include <exception>
#include <utility>

#include "app/organizador_pdf.h"
#include "app/startup.h"
#include "support/path_text.h"

namespace app {

std::optional<Button> ButtonNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, Button> kButtons[] = {
        {"Button1", Button::kButton1}, {"Button2", Button::kButton2}, {"Button3", Button::kButton3},
        {"Button4", Button::kButton4}, {"Button5", Button::kButton5},
    };
    for (auto [named, button] : kButtons) {
        if (named == name) return button;
    }
    return std::nullopt;
}

// For the length of a batch, errors included: the wait cursor, the progress
// shown as working until there is more to say, and the list shown whole when
// it ends.
class ZURuziRadira::Batch {
public:
    explicit Batch(ZURuziRadira& window) : window_(window) {
        window_.window_.BeginWait();
        window_.window_.ShowProgress({BatchProgress::State::kWorking});
        window_.inBatch_ = true;
        window_.lastProgress_.reset();
    }
    ~Batch() {
        window_.inBatch_ = false;
        window_.window_.ShowLines(false);
        window_.window_.ShowProgress({});
        window_.window_.EndWait();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    ZURuziRadira& window_;
};

ZURuziRadira::ZURuziRadira(Aplicacion& application, WindowControls& window, SteadyClock now)
    : od1([&window](const OpenDialog& settings) { return window.RunOpenDialog(settings); }),
      application_(application),
      window_(window),
      now_(std::move(now)) {
    log_.SetObserver([this](const std::u16string&, bool oldestDropped) { ShowLine(oldestDropped); });
}

void ZURuziRadira::Create() { Run(&ZURuziRadira::FormCreate); }

void ZURuziRadira::Click(Button button) {
    switch (button) {
    case Button::kButton1:
        return Run(&ZURuziRadira::Button1Click);
    case Button::kButton2:
        return Run(&ZURuziRadira::Button2Click);
    case Button::kButton3:
        return Run(&ZURuziRadira::Button3Click);
    case Button::kButton4:
        return Run(&ZURuziRadira::Button4Click);
    case Button::kButton5:
        return Run(&ZURuziRadira::Button5Click);
    }
}

void ZURuziRadira::Run(void (ZURuziRadira::*handler)()) {
    try {
        (this->*handler)();
    } catch (const std::exception& error) {
        application_.ShowException(error);
    }
}

void ZURuziRadira::FormCreate() {
    correccion.emplace(log_);
    log1(kLineaInicio);
}

void ZURuziRadira::Button1Click() {
    Batch batch(*this);
    Lote lote(log_, false, [this](std::size_t done, std::size_t total) { ShowProgress(done, total); });
    CorrigeCarpeta(correccion.value(), lote, window_.Text(Edit::kEdDir));
}

void ZURuziRadira::Button2Click() {
    od1.InitialDir = window_.Text(Edit::kEdDir);
    od1.FilterIndex = 1;
    if (od1.Execute()) window_.SetText(Edit::kEdDir, support::FolderOfPath(od1.FileName));
    log1(u"Se selecciono directorio   " + window_.Text(Edit::kEdDir));
}

void ZURuziRadira::Button3Click() {
    Batch batch(*this);
    OrganizaCarpeta(log_, window_.Text(Edit::kEdDirpdf));
}

void ZURuziRadira::Button4Click() {
    od1.InitialDir = window_.Text(Edit::kEdDirpdf);
    od1.FilterIndex = 2;
    if (od1.Execute()) window_.SetText(Edit::kEdDirpdf, od1.FileName);
    log1(u"Se selecciono directorio   " + window_.Text(Edit::kEdDirpdf));
}

void ZURuziRadira::Button5Click() { log1(OrganizarPdf(window_.Text(Edit::kEdDirpdf)) ? u"ok" : u"error"); }

void ZURuziRadira::log1(const std::u16string& astr) { log_.log1(astr); }

bool ZURuziRadira::Correccion1803(const std::u16string& afn) { return correccion.value().Correccion1803(afn); }

bool ZURuziRadira::OrganizarPdf(const std::u16string& afn) { return app::OrganizarPdf(afn); }

std::u16string ZURuziRadira::NumAncho(long long n, int width) { return app::NumAncho(n, width); }

void ZURuziRadira::ShowLine(bool oldestDropped) {
    window_.LineAdded(oldestDropped);
    if (!inBatch_) return window_.ShowLines(false);
    // A batch takes no input until it ends, so the list is painted as lines
    // come in, but at a bounded rate.
    const auto now = now_();
    if (lastPaint_ && now - *lastPaint_ < kRepaintInterval) return;
    window_.ShowLines(true);
    lastPaint_ = now;
}

void ZURuziRadira::ShowProgress(std::size_t done, std::size_t total) {
    const auto now = now_();
    if (lastProgress_ && now - *lastProgress_ < kRepaintInterval) return;
    lastProgress_ = now;
    // A folder with no file to count has no part done to show.
    window_.ShowProgress(total == 0 ? BatchProgress{BatchProgress::State::kWorking}
                                    : BatchProgress{BatchProgress::State::kPart, done, total});
}

}  // namespace app
