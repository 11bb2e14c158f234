#pragma once

#include <QAbstractListModel>

#include "app/activity_log.h"

namespace qtui {

// The activity log's lines as the list box's rows, oldest first.
class ActivityLogModel final : public QAbstractListModel {
public:
    ActivityLogModel(const app::ActivityLog& log, int itemHeight, QObject* parent);

    // Takes note of the line the log has just added, and of the oldest one it
    // has dropped to keep its bound; the views hear of it at the next Show.
    void LineAdded(bool oldestDropped);

    // Tells the views of every line added or dropped since the last time, in
    // one removal and one insertion however many lines there were.
    void Show();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const app::ActivityLog& log_;
    int itemHeight_;
    // The rows the views know of: the log has changed before they are told.
    int rows_ = 0;
    int added_ = 0;
    int dropped_ = 0;
};

}  // namespace qtui
