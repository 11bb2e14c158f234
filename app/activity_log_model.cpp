#include "app/activity_log_model.h"

#include <QSize>
#include <QString>

namespace app {

ActivityLogModel::ActivityLogModel(const ActivityLog& log, int itemHeight, QObject* parent)
    : QAbstractListModel(parent), log_(log), itemHeight_(itemHeight), rows_(static_cast<int>(log.Lines().size())) {}

void ActivityLogModel::LineAdded(bool oldestDropped) {
    if (oldestDropped) {
        beginRemoveRows(QModelIndex(), 0, 0);
        --rows_;
        endRemoveRows();
    }
    beginInsertRows(QModelIndex(), rows_, rows_);
    ++rows_;
    endInsertRows();
}

int ActivityLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant ActivityLogModel::data(const QModelIndex& index, int role) const {
    std::size_t row = static_cast<std::size_t>(index.row());
    if (!index.isValid() || index.row() >= rows_ || row >= log_.Lines().size()) return QVariant();
    if (role == Qt::DisplayRole) return QString::fromStdU16String(log_.Lines()[row]);
    if (role == Qt::SizeHintRole) return QSize(0, itemHeight_);
    return QVariant();
}

}  // namespace app
