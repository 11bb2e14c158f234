#pragma once

#include <QLayout>
#include <QMargins>
#include <vector>

namespace app {

// Lays children out the classic docking way: top ones in turn from the top,
// right ones in turn from the right edge, the client one in what is left.
// Each keeps its own size across its dock; a hidden child takes no room. The
// area is the parent's whole rectangle less fixed margins, not what the style
// would give, so the positions are the same on every style.
class DockLayout final : public QLayout {
public:
    enum class Align { kTop, kRight, kClient };

    DockLayout(QWidget* parent, QMargins margins);
    ~DockLayout() override;

    // Docks widget, a child of the parent, keeping the size it has now across
    // its dock.
    void Add(QWidget* widget, Align align);

    void addItem(QLayoutItem* item) override;  // docked to the client area
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item;
        Align align;
    };
    std::vector<Entry> entries_;
};

}  // namespace app
