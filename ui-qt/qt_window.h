#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "app/ZUvozAviraz2018.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace qtui {

class ActivityLogModel;

// The window's form in Qt widgets, over the handlers.
class QtWindow final : public QWidget, public app::WindowControls {
public:
    // runDialog answers od1; by default the toolkit's file dialog.
    explicit QtWindow(app::Aplicacion& application, app::OpenDialog::Runner runDialog = {});
    ~QtWindow() override;

    app::ZURuziRadira& Handlers() { return handlers_; }

    QFrame* Panel1;
    QListView* lb1;
    QFrame* Panel2;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLineEdit* EdDir;
    QPushButton* Button1;
    QPushButton* Button2;
    QGroupBox* GroupBox2;
    QLabel* Label2;
    QLineEdit* EdDirpdf;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;

    std::u16string Text(app::Edit edit) const override;
    void SetText(app::Edit edit, const std::u16string& text) override;
    std::optional<std::u16string> RunOpenDialog(const app::OpenDialog& settings) override;
    void BeginWait() override;
    void EndWait() override;
    void LineAdded(bool oldestDropped) override;
    void ShowLines(bool paint) override;

private:
    void CreateControls();
    QLineEdit* EditOf(app::Edit edit) const;

    app::OpenDialog::Runner runDialog_;
    app::ZURuziRadira handlers_;
    // Goes before the log it shows; the list then falls back to an empty model.
    std::unique_ptr<ActivityLogModel> model_;
};

}  // namespace qtui
