#pragma once

#include <QAbstractListModel>
#include <functional>
#include <string>

#include "app/activity_log.h"
#include "support/line_widths.h"

namespace qtui {

// The activity log's lines as the list box's rows, oldest first. Every row
// is as wide as the widest line, so that a view can take one row's size for
// all and still scroll to the end of that line.
class ActivityLogModel final : public QAbstractListModel {
public:
    // The width a row needs to show a line whole.
    using Measure = std::function<int(const std::u16string& line)>;

    ActivityLogModel(const app::ActivityLog& log, int itemHeight, Measure measure, QObject* parent);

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
    Measure measure_;
    // Of the log's lines, each measured once as it came.
    support::LineWidths widths_;
    // The rows the views know of: the log has changed before they are told.
    int rows_ = 0;
    int added_ = 0;
    int dropped_ = 0;
};

}  // namespace qtui
