/*
 * Places a parent's children by handing their present geometry to app::Dock and applying the
 * rectangles that come back. Items and places are matched by index, in the order the entries were
 * added. The layout owns its items, but deleting a QWidgetItem leaves the widget itself to its
 * parent.
 */
#include "ui-qt/dock_layout.h"

#include <QWidget>

namespace qtui {

DockLayout::DockLayout(QWidget* parent, app::Margins margins) : QLayout(parent), margins_(margins) {
    // Without this a framed parent would have its frame taken off the rectangle first, and
    // margins_ would then be taken off again.
    parent->setAttribute(Qt::WA_LayoutOnEntireRect);
    setContentsMargins(QMargins());
    setSizeConstraint(QLayout::SetNoConstraint);
}

DockLayout::~DockLayout() {
    for (const Entry& entry : entries_) delete entry.item;
}

void DockLayout::Add(QWidget* widget, app::Align align) {
    addChildWidget(widget);
    entries_.push_back({new QWidgetItem(widget), align});
    invalidate();
}

void DockLayout::addItem(QLayoutItem* item) {
    entries_.push_back({item, app::Align::kClient});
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
    // The item now belongs to the caller: it has left entries_, so the destructor no longer
    // deletes it.
    return item;
}

int DockLayout::count() const { return static_cast<int>(entries_.size()); }

QSize DockLayout::sizeHint() const { return QSize(0, 0); }

QSize DockLayout::minimumSize() const { return QSize(0, 0); }

void DockLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    std::vector<app::DockItem> items;
    for (const Entry& entry : entries_) {
        QWidget* widget = entry.item->widget();
        // The present size is an input to the docking, so a widget needs its size before the first
        // pass.
        QRect now = widget ? widget->geometry() : QRect(QPoint(), entry.item->sizeHint());
        items.push_back({entry.align, {now.x(), now.y(), now.width(), now.height()}, widget && widget->isHidden()});
    }
    std::vector<app::Rect> places = app::Dock(rect.width(), rect.height(), margins_, items);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // A hidden widget keeps its old geometry, yet it stays in items so that the indexes still
        // agree with entries_.
        if (items[i].hidden) continue;
        const app::Rect& place = places[i];
        QRect target(rect.x() + place.left, rect.y() + place.top, place.width, place.height);
        if (QWidget* widget = entries_[i].item->widget()) {
            widget->setGeometry(target);
        } else {
            entries_[i].item->setGeometry(target);
        }
    }
}

}  // namespace qtui
