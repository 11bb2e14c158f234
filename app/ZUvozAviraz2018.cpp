#include "app/ZUvozAviraz2018.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <algorithm>
#include <exception>

#include "app/activity_log_model.h"
#include "app/aplicacion.h"
#include "app/dock_layout.h"
#include "app/organizador_pdf.h"
#include "app/startup.h"
#include "support/path_text.h"

namespace app {

namespace {

constexpr int kItemHeight = 13;

// A batch takes no input until it ends, so the list catches up and is painted
// as lines come in, but no more often than this, or it would slow the batch.
constexpr qint64 kRepaintMilliseconds = 200;

template <typename Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A label as wide as its text where the font is wider than the one it was
// laid out for, so no caption is cut.
QLabel* NewLabel(const QString& caption, QWidget* parent, const char* name, int left, int top, int width,
                 int height) {
    QLabel* label = Place(new QLabel(caption, parent), name, left, top, width, height);
    label->resize(std::max(width, label->sizeHint().width()), height);
    return label;
}

QFrame* NewPanel(QWidget* parent, const char* name, int left, int top, int width, int height) {
    QFrame* panel = Place(new QFrame(parent), name, left, top, width, height);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    return panel;
}

std::u16string TextOf(const QLineEdit* edit) { return edit->text().toStdU16String(); }

}  // namespace

// For the length of a batch, errors included: the wait cursor, and the list
// shown whole when it ends.
class ZURuziRadira::Batch {
public:
    explicit Batch(ZURuziRadira& window) : window_(window) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        window_.inBatch_ = true;
    }
    ~Batch() {
        window_.inBatch_ = false;
        window_.ShowLines();
        QApplication::restoreOverrideCursor();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    ZURuziRadira& window_;
};

ZURuziRadira::ZURuziRadira(Aplicacion& application, OpenDialog::Runner runDialog)
    : od1(runDialog ? std::move(runDialog) : ToolkitFileDialog(this)), application_(application) {
    setObjectName(QStringLiteral("FZeriDiradu"));
    setWindowTitle(QStringLiteral("CFDI Velmor 2018"));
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
    move(204, 125);
    resize(683, 470);

    log_.SetObserver([this](const std::u16string&, bool oldestDropped) { ShowLine(oldestDropped); });
    try {
        FormCreate();
    } catch (const std::exception& error) {
        // As a window's creation handler does: shown, and the window opens.
        application.ShowException(error);
    }
}

ZURuziRadira::~ZURuziRadira() = default;

void ZURuziRadira::CreateControls() {
    using Align = DockLayout::Align;
    constexpr QMargins kBevel(1, 1, 1, 1);
    // Below the caption and inside the frame.
    constexpr QMargins kGroupArea(2, 15, 2, 2);

    Panel1 = NewPanel(this, "Panel1", 0, 0, 683, 470);
    (new DockLayout(this, QMargins()))->Add(Panel1, Align::kClient);

    lb1 = Place(new QListView(Panel1), "lb1", 1, 161, 681, 308);
    model_ = std::make_unique<ActivityLogModel>(log_, kItemHeight, nullptr);
    lb1->setModel(model_.get());
    lb1->setSelectionMode(QAbstractItemView::SingleSelection);
    lb1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lb1->setUniformItemSizes(true);
    lb1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Panel2 = NewPanel(Panel1, "Panel2", 1, 1, 681, 160);
    auto* panel1Layout = new DockLayout(Panel1, kBevel);
    panel1Layout->Add(Panel2, Align::kTop);
    panel1Layout->Add(lb1, Align::kClient);

    GroupBox1 = Place(new QGroupBox(QStringLiteral("Correccion XML"), Panel2), "GroupBox1", 1, 1, 679, 78);
    GroupBox2 = Place(new QGroupBox(QStringLiteral("Organizacion de facturas en carpetas mensuales"), Panel2),
                      "GroupBox2", 1, 79, 679, 75);
    GroupBox2->hide();
    auto* panel2Layout = new DockLayout(Panel2, kBevel);
    panel2Layout->Add(GroupBox1, Align::kTop);
    panel2Layout->Add(GroupBox2, Align::kTop);

    Label1 = NewLabel(QStringLiteral("Directorio de Facturas XML"), GroupBox1, "Label1", 0, 16, 129, 13);
    EdDir = Place(new QLineEdit(QStringLiteral("C:\\FacturasElectronicas\\201803"), GroupBox1), "EdDir", 18, 33,
                  441, 21);
    Button1 = Place(new QPushButton(QStringLiteral("Aplicar correccion "), GroupBox1), "Button1", 507, 15, 170, 61);
    Button2 = Place(new QPushButton(QStringLiteral("..."), GroupBox1), "Button2", 482, 15, 25, 61);
    auto* group1Layout = new DockLayout(GroupBox1, kGroupArea);
    group1Layout->Add(Button1, Align::kRight);
    group1Layout->Add(Button2, Align::kRight);

    Label2 = NewLabel(QStringLiteral("Directorio de Facturas PDF"), GroupBox2, "Label2", 18, 27, 128, 13);
    EdDirpdf = Place(new QLineEdit(QStringLiteral("C:\\inetpub\\wwwroot\\fe-pdf"), GroupBox2), "EdDirpdf", 18, 46,
                     441, 21);
    Button3 = Place(new QPushButton(QStringLiteral("Mover archivos"), GroupBox2), "Button3", 507, 15, 170, 58);
    Button4 = Place(new QPushButton(QStringLiteral("..."), GroupBox2), "Button4", 482, 15, 25, 58);
    Button5 = Place(new QPushButton(QStringLiteral("prueba"), GroupBox2), "Button5", 384, 11, 75, 25);
    Button5->hide();
    auto* group2Layout = new DockLayout(GroupBox2, kGroupArea);
    group2Layout->Add(Button3, Align::kRight);
    group2Layout->Add(Button4, Align::kRight);

    setTabOrder(lb1, EdDir);
    setTabOrder(EdDir, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, EdDirpdf);
    setTabOrder(EdDirpdf, Button3);
    setTabOrder(Button3, Button4);
    setTabOrder(Button4, Button5);

    OnClick(Button1, &ZURuziRadira::Button1Click);
    OnClick(Button2, &ZURuziRadira::Button2Click);
    OnClick(Button3, &ZURuziRadira::Button3Click);
    OnClick(Button4, &ZURuziRadira::Button4Click);
    OnClick(Button5, &ZURuziRadira::Button5Click);
}

void ZURuziRadira::OnClick(QPushButton* button, void (ZURuziRadira::*handler)()) {
    connect(button, &QPushButton::clicked, this, [this, handler] {
        try {
            (this->*handler)();
        } catch (const std::exception& error) {
            application_.ShowException(error);
        }
    });
}

void ZURuziRadira::FormCreate() {
    correccion.emplace(log_);
    log1(kLineaInicio);
}

void ZURuziRadira::Button1Click() {
    Batch batch(*this);
    CorrigeCarpeta(correccion.value(), log_, TextOf(EdDir));
}

void ZURuziRadira::Button2Click() {
    od1.InitialDir = TextOf(EdDir);
    od1.FilterIndex = 1;
    if (od1.Execute()) EdDir->setText(QString::fromStdU16String(support::FolderOfPath(od1.FileName)));
    log1(u"Se selecciono directorio   " + TextOf(EdDir));
}

void ZURuziRadira::Button3Click() {
    Batch batch(*this);
    OrganizaCarpeta(log_, TextOf(EdDirpdf));
}

void ZURuziRadira::Button4Click() {
    od1.InitialDir = TextOf(EdDirpdf);
    od1.FilterIndex = 2;
    if (od1.Execute()) EdDirpdf->setText(QString::fromStdU16String(od1.FileName));
    log1(u"Se selecciono directorio   " + TextOf(EdDirpdf));
}

void ZURuziRadira::Button5Click() { log1(OrganizarPdf(TextOf(EdDirpdf)) ? u"ok" : u"error"); }

void ZURuziRadira::log1(const std::u16string& astr) { log_.log1(astr); }

bool ZURuziRadira::Correccion1803(const std::u16string& afn) { return correccion.value().Correccion1803(afn); }

bool ZURuziRadira::OrganizarPdf(const std::u16string& afn) { return app::OrganizarPdf(afn); }

std::u16string ZURuziRadira::NumAncho(long long n, int width) { return app::NumAncho(n, width); }

void ZURuziRadira::ShowLine(bool oldestDropped) {
    model_->LineAdded(oldestDropped);
    if (!inBatch_) {
        ShowLines();
    } else if (lb1->isVisible() &&
               (!sinceRepaint_.isValid() || sinceRepaint_.elapsed() >= kRepaintMilliseconds)) {
        ShowLines();
        lb1->repaint();
        sinceRepaint_.start();
    }
}

void ZURuziRadira::ShowLines() {
    model_->Show();
    QModelIndex last = model_->index(model_->rowCount() - 1);
    lb1->setCurrentIndex(last);
    lb1->scrollTo(last);
}

}  // namespace app
