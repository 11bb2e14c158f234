#include "ui-qt/qt_window.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <unordered_map>

#include "app/form.h"
#include "ui-qt/activity_log_model.h"
#include "ui-qt/dock_layout.h"
#include "ui-qt/file_dialog.h"

namespace qtui {

namespace {

QString QtText(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

QWidget* NewControl(const app::Control& control, QWidget* parent) {
    switch (control.kind) {
    case app::ControlKind::kPanel: {
        auto* panel = new QFrame(parent);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setLineWidth(1);
        return panel;
    }
    case app::ControlKind::kListBox: {
        auto* list = new QListView(parent);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // One row's size stands for all, so a line costs the same however
        // long the list is; the model makes every row as wide as the widest.
        list->setUniformItemSizes(true);
        return list;
    }
    case app::ControlKind::kGroupBox:
        return new QGroupBox(QtText(control.text), parent);
    case app::ControlKind::kLabel:
        return new QLabel(QtText(control.text), parent);
    case app::ControlKind::kEdit:
        return new QLineEdit(QtText(control.text), parent);
    case app::ControlKind::kButton:
        return new QPushButton(QtText(control.text), parent);
    }
    return nullptr;
}

}  // namespace

QtWindow::QtWindow(app::Aplicacion& application, app::OpenDialog::Runner runDialog)
    : runDialog_(runDialog ? std::move(runDialog)
                           : [this](const app::OpenDialog& settings) { return RunFileDialog(this, settings); }),
      handlers_(application, *this) {
    setObjectName(QStringLiteral("FZeriDiradu"));
    setWindowTitle(QtText(app::kFormCaption));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    if (QFontDatabase::hasFamily(font.family())) {
        font.setPointSize(8);
    } else {
        font.setPixelSize(11);
    }
    setFont(font);
    QPalette buttonFace = palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    setPalette(buttonFace);
    setAutoFillBackground(true);

    CreateControls();
    move(app::kFormRect.left, app::kFormRect.top);
    resize(app::kFormRect.width, app::kFormRect.height);
    handlers_.Create();
}

QtWindow::~QtWindow() = default;

void QtWindow::CreateControls() {
    std::map<std::string_view, QWidget*> made{{"", this}};
    std::map<QWidget*, app::ControlKind> kinds;
    std::map<QWidget*, DockLayout*> layouts;
    QWidget* previous = nullptr;
    for (const app::Control& control : app::kFormControls) {
        QWidget* parent = made.at(control.parent);
        QWidget* widget = NewControl(control, parent);
        widget->setObjectName(QString::fromLatin1(control.name.data(), static_cast<qsizetype>(control.name.size())));
        const app::Rect& r = control.rect;
        widget->setGeometry(r.left, r.top, r.width, r.height);
        // A label as wide as its text where the font is wider than the one
        // it was laid out for, so no caption is cut.
        if (control.kind == app::ControlKind::kLabel) {
            widget->resize(std::max(r.width, widget->sizeHint().width()), r.height);
        }
        if (!control.visible) widget->hide();
        if (control.align != app::Align::kNone) {
            DockLayout*& layout = layouts[parent];
            if (!layout) {
                // The window itself has no frame to keep clear.
                layout = new DockLayout(parent, parent == this ? app::Margins{} : app::DockMargins(kinds.at(parent)));
            }
            layout->Add(widget, control.align);
        }
        if (widget->focusPolicy() & Qt::TabFocus) {
            if (previous) setTabOrder(previous, widget);
            previous = widget;
        }
        made[control.name] = widget;
        kinds[widget] = control.kind;
    }
    auto find = [&](std::string_view name) { return made.at(name); };
    Panel1 = static_cast<QFrame*>(find("Panel1"));
    lb1 = static_cast<QListView*>(find("lb1"));
    Panel2 = static_cast<QFrame*>(find("Panel2"));
    GroupBox1 = static_cast<QGroupBox*>(find("GroupBox1"));
    Label1 = static_cast<QLabel*>(find("Label1"));
    EdDir = static_cast<QLineEdit*>(find("EdDir"));
    Button1 = static_cast<QPushButton*>(find("Button1"));
    Button2 = static_cast<QPushButton*>(find("Button2"));
    GroupBox2 = static_cast<QGroupBox*>(find("GroupBox2"));
    Label2 = static_cast<QLabel*>(find("Label2"));
    EdDirpdf = static_cast<QLineEdit*>(find("EdDirpdf"));
    Button3 = static_cast<QPushButton*>(find("Button3"));
    Button4 = static_cast<QPushButton*>(find("Button4"));
    Button5 = static_cast<QPushButton*>(find("Button5"));

    // The delegate draws a row's text inside a margin on either side. A line
    // is as wide as its characters' advances: laying out the whole line took
    // some 17 us, a share of a long batch; the list's text gives the same
    // width, and where kerning would narrow it the list only scrolls a little
    // further.
    const int margins = 2 * (lb1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lb1) + 1);
    model_ = std::make_unique<ActivityLogModel>(
        handlers_.Log(), app::kListItemHeight,
        [metrics = QFontMetricsF(lb1->font()), margins,
         advances = std::unordered_map<char16_t, qreal>()](const std::u16string& line) mutable {
            qreal text = 0;
            for (char16_t c : line) {
                auto [at, added] = advances.try_emplace(c, 0);
                if (added) at->second = metrics.horizontalAdvance(QChar(c));
                text += at->second;
            }
            return static_cast<int>(std::ceil(text)) + margins;
        },
        nullptr);
    lb1->setModel(model_.get());

    for (const app::Control& control : app::kFormControls) {
        if (std::optional<app::Button> button = app::ButtonNamed(control.name)) {
            connect(static_cast<QPushButton*>(find(control.name)), &QPushButton::clicked, this,
                    [this, which = *button] { handlers_.Click(which); });
        }
    }
}

QLineEdit* QtWindow::EditOf(app::Edit edit) const { return edit == app::Edit::kEdDir ? EdDir : EdDirpdf; }

std::u16string QtWindow::Text(app::Edit edit) const { return EditOf(edit)->text().toStdU16String(); }

void QtWindow::SetText(app::Edit edit, const std::u16string& text) {
    EditOf(edit)->setText(QString::fromStdU16String(text));
}

std::optional<std::u16string> QtWindow::RunOpenDialog(const app::OpenDialog& settings) { return runDialog_(settings); }

void QtWindow::BeginWait() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void QtWindow::EndWait() { QApplication::restoreOverrideCursor(); }

void QtWindow::LineAdded(bool oldestDropped) { model_->LineAdded(oldestDropped); }

void QtWindow::ShowLines(bool paint) {
    // While a batch runs the list catches up with the log only when it is
    // painted, so a line costs the same however long the list is.
    if (paint && !lb1->isVisible()) return;
    model_->Show();
    QModelIndex last = model_->index(model_->rowCount() - 1);
    lb1->setCurrentIndex(last);
    lb1->scrollTo(last);
    if (paint) lb1->repaint();
}

}  // namespace qtui
