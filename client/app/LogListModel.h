#pragma once

#include "app/RecordRows.h"

#include "log.pb.h"

#include <QtGlobal>

namespace Zelvorin {

class ChannelFollower;

class AppData;

// A byte count as the operator reads it: "%1 TB", "GB", "MB", "KB" (powers of two, one
// decimal) or "%1 Bytes"; a negative count reads as bytes.
QString fileSizeText(qint64 bytes);

// The data-log files stored on the controller, loaded when the streams start and kept current
// from the log service's events. The date column is a date-time, so a sorting proxy sorts it
// by time.
class LogListModel : public RecordRows<Norvex::Log::GetFilesReply>
{
    Q_OBJECT

public:
    enum Column { IdColumn, DateTimeColumn, NameColumn, DescriptionColumn, SizeColumn, ColumnCount };

    explicit LogListModel(AppData& data, QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public slots:
    void clear();
    void load();
    void onLoggingStarted(Zelvorin::Norvex::Log::GetFilesReply file);
    void onLoggingStopped(Zelvorin::Norvex::Log::GetFilesReply file);
    void onLogFileDeleted(Zelvorin::Norvex::Log::GetFilesReply file);

private:
    AppData& appData;
    ChannelFollower* follower;
};

} // namespace Zelvorin
