/*
 * Feeds a view from a log that may change many times between two updates. LineAdded only counts
 * and measures; Show turns the counts into at most one removal and one insertion. Until then
 * rowCount keeps to the number the views were last told.
 */
#include "ui-qt/activity_log_model.h"

#include <QSize>
#include <QString>
#include <algorithm>
#include <utility>

namespace qtui {

ActivityLogModel::ActivityLogModel(const app::ActivityLog& log, int itemHeight, Measure measure, QObject* parent)
    : QAbstractListModel(parent),
      log_(log),
      itemHeight_(itemHeight),
      measure_(std::move(measure)),
      rows_(static_cast<int>(log.Lines().size())) {
    for (const std::u16string& line : log.Lines()) widths_.Add(measure_(line));
}

void ActivityLogModel::LineAdded(bool oldestDropped) {
    ++added_;
    dropped_ += oldestDropped;
    if (oldestDropped) widths_.DropOldest();
    // Measures the log's last line, so the call must come after the log has stored that line and
    // before it stores another.
    widths_.Add(measure_(log_.Lines().back()));
}

void ActivityLogModel::Show() {
    // Dropped lines went from the front: the shown ones first, then some of
    // those added meanwhile, which the views never hear of.
    int removed = std::min(dropped_, rows_);
    // With 3 rows shown, 5 lines added and 4 dropped, removed is 3; the fourth drop took a line
    // never shown, so 4 are inserted.
    int inserted = added_ - (dropped_ - removed);
    added_ = dropped_ = 0;
    if (removed > 0) {
        beginRemoveRows(QModelIndex(), 0, removed - 1);
        rows_ -= removed;
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows(QModelIndex(), rows_, rows_ + inserted - 1);
        rows_ += inserted;
        endInsertRows();
    }
}

int ActivityLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant ActivityLogModel::data(const QModelIndex& index, int role) const {
    std::size_t row = static_cast<std::size_t>(index.row());
    if (!index.isValid() || index.row() >= rows_ || row >= log_.Lines().size()) return QVariant();
    if (role == Qt::DisplayRole) return QString::fromStdU16String(log_.Lines()[row]);
    if (role == Qt::SizeHintRole) return QSize(widths_.Widest(), itemHeight_);
    return QVariant();
}

}  // namespace qtui
