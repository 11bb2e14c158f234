#pragma once

#include <QAbstractListModel>

#include "app/activity_log.h"

namespace app {

// The activity log's lines as the list box's rows, oldest first.
class ActivityLogModel final : public QAbstractListModel {
public:
    ActivityLogModel(const ActivityLog& log, int itemHeight, QObject* parent);

    // Tells the views of the line the log has just added, and of the oldest
    // one it has dropped to keep its bound.
    void LineAdded(bool oldestDropped);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const ActivityLog& log_;
    int itemHeight_;
    // The rows the views know of: the log has changed before they are told.
    int rows_ = 0;
};

}  // namespace app
