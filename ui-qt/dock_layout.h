#pragma once

#include <QLayout>
#include <vector>

#include "app/form.h"

namespace qtui {

// The form's docking as a layout: each time the parent is resized, its
// docked children stand where app::Dock puts them. The area is the parent's
// whole rectangle less the form's margins, not what the style would give.
class DockLayout final : public QLayout {
public:
    DockLayout(QWidget* parent, app::Margins margins);
    ~DockLayout() override;

    // Docks widget, a child of the parent, keeping the size it has now across
    // its dock.
    void Add(QWidget* widget, app::Align align);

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
        app::Align align;
    };
    app::Margins margins_;
    std::vector<Entry> entries_;
};

}  // namespace qtui
