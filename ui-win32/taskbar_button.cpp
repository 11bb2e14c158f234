/*
 * Shows a batch's progress on a window's taskbar button through COM. SystemTaskbarButton creates
 * and initialises the taskbar object, then hands its one reference to a SystemButton, which
 * releases it when destroyed. COM must therefore be initialised before the call and stay so until
 * the button is gone.
 */
#include "ui-win32/taskbar_button.h"

#include <shobjidl.h>

namespace win32ui {

namespace {

class SystemButton final : public TaskbarButton {
public:
    SystemButton(HWND window, ITaskbarList3* taskbar) : window_(window), taskbar_(taskbar) {}
    ~SystemButton() override { taskbar_->Release(); }
    SystemButton(const SystemButton&) = delete;
    SystemButton& operator=(const SystemButton&) = delete;

    void Show(const app::BatchProgress& progress) noexcept override {
        switch (progress.state) {
        case app::BatchProgress::State::kNone:
            taskbar_->SetProgressState(window_, TBPF_NOPROGRESS);
            break;
        case app::BatchProgress::State::kWorking:
            taskbar_->SetProgressState(window_, TBPF_INDETERMINATE);
            break;
        case app::BatchProgress::State::kPart:
            // Leaves the indeterminate state before giving the value; 3 done of 10 fills the bar
            // to 30 percent.
            taskbar_->SetProgressState(window_, TBPF_NORMAL);
            taskbar_->SetProgressValue(window_, progress.done, progress.total);
            break;
        }
    }

private:
    HWND window_;
    ITaskbarList3* taskbar_;
};

}  // namespace

std::unique_ptr<TaskbarButton> SystemTaskbarButton(HWND window) {
    ITaskbarList3* taskbar = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                  reinterpret_cast<void**>(&taskbar)))) {
        return nullptr;
    }
    if (FAILED(taskbar->HrInit())) {
        // No SystemButton holds the reference yet, so it has to be released here.
        taskbar->Release();
        return nullptr;
    }
    return std::make_unique<SystemButton>(window, taskbar);
}

}  // namespace win32ui
