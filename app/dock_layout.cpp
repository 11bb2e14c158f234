/*
 * Places docked widgets by cutting one free rectangle down: setGeometry takes the top children's
 * strips off it, then the right children's, and gives the client what remains. Add and addItem
 * append to the same list that the geometry pass walks, so among children on one side the order of
 * insertion decides which stands nearest the edge. The layout owns the items in that list until
 * takeAt hands one back.
 */
#include "app/dock_layout.h"

#include <QWidget>

namespace app {

DockLayout::DockLayout(QWidget* parent, QMargins margins) : QLayout(parent) {
    parent->setAttribute(Qt::WA_LayoutOnEntireRect);
    setContentsMargins(margins);
    setSizeConstraint(QLayout::SetNoConstraint);
}

DockLayout::~DockLayout() {
    // Deleting a QWidgetItem leaves its widget alone; the widget belongs to its parent.
    for (const Entry& entry : entries_) delete entry.item;
}

void DockLayout::Add(QWidget* widget, Align align) {
    addChildWidget(widget);
    entries_.push_back({new QWidgetItem(widget), align});
    invalidate();
}

void DockLayout::addItem(QLayoutItem* item) {
    entries_.push_back({item, Align::kClient});
    invalidate();
}

QLayoutItem* DockLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? entries_[static_cast<std::size_t>(index)].item : nullptr;
}

QLayoutItem* DockLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = entries_[static_cast<std::size_t>(index)].item;
    entries_.erase(entries_.begin() + index);
    invalidate();
    return item;
}

int DockLayout::count() const { return static_cast<int>(entries_.size()); }

QSize DockLayout::sizeHint() const { return QSize(0, 0); }

QSize DockLayout::minimumSize() const { return QSize(0, 0); }

void DockLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    QRect area = rect.marginsRemoved(contentsMargins());
    // Tops first, then rights, then the client, whatever order they came in.
    for (Align pass : {Align::kTop, Align::kRight, Align::kClient}) {
        for (const Entry& entry : entries_) {
            QWidget* widget = entry.item->widget();
            if (entry.align != pass || (widget && widget->isHidden())) continue;
            QRect place = area;
            if (pass == Align::kTop) {
                // The widget's present height is read back, not its hint, so repeated passes keep
                // it.
                int height = widget ? widget->height() : entry.item->sizeHint().height();
                place.setHeight(height);
                area.setTop(area.top() + height);
            } else if (pass == Align::kRight) {
                int width = widget ? widget->width() : entry.item->sizeHint().width();
                // QRect's right() is left + width - 1, hence the + 1: with area.right() at 600 and
                // a width of 100 the child covers 501 to 600, and the area then ends at 500.
                place.setLeft(area.right() + 1 - width);
                area.setRight(area.right() - width);
            }
            if (widget) {
                widget->setGeometry(place);
            } else {
                entry.item->setGeometry(place);
            }
        }
    }
}

}  // namespace app
