#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "app/ZUvozAviraz2018.h"

namespace win32ui {

// The progress bar of a window's taskbar button. Whatever fails in it is the
// taskbar's own and is left unsaid: a batch never fails for it.
class TaskbarButton {
public:
    virtual ~TaskbarButton() = default;
    virtual void Show(const app::BatchProgress& progress) noexcept = 0;
};

// Makes the button's progress once the system says the window's button
// exists; null where it cannot.
using TaskbarMaker = std::function<std::unique_ptr<TaskbarButton>(HWND window)>;

// The system's, through ITaskbarList3; null where COM or the taskbar is not
// there.
std::unique_ptr<TaskbarButton> SystemTaskbarButton(HWND window);

}  // namespace win32ui
