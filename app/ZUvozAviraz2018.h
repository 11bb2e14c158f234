#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "app/activity_log.h"
#include "app/correccion_tfd.h"
#include "app/open_dialog.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace app {

class ActivityLogModel;
class Aplicacion;

// The program's one window: the log list, the two folder paths and the
// commands over them. Handlers run their batch to its end on this thread; what
// they raise is caught where the toolkit called them and shown by the
// application, so no error crosses the toolkit's frames.
class ZURuziRadira final : public QWidget {
public:
    // runDialog answers od1; by default the toolkit's file dialog.
    explicit ZURuziRadira(Aplicacion& application, OpenDialog::Runner runDialog = {});
    ~ZURuziRadira() override;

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
    OpenDialog od1;

    // The correction state, made by FormCreate.
    std::optional<CorreccionTfd> correccion;

private:
    class Batch;

    void CreateControls();
    // Connects a button to a handler run under the error display.
    void OnClick(QPushButton* button, void (ZURuziRadira::*handler)());
    void ShowLine(bool oldestDropped);
    // Brings the list up to the log: the last line selected and in view.
    void ShowLines();

    Aplicacion& application_;
    ActivityLog log_;
    // Goes before the log; the list then falls back to an empty model.
    std::unique_ptr<ActivityLogModel> model_;
    QElapsedTimer sinceRepaint_;
    // While a batch runs the list catches up with the log only when it is
    // painted, so a line costs the same however long the list is.
    bool inBatch_ = false;
};

}  // namespace app
