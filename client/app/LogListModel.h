#pragma once

#include "app/RecordListModel.h"

#include "log.pb.h"

#include <QtGlobal>

namespace Zelvorin {

// A byte count as the operator reads it: "%1 TB", "GB", "MB", "KB" (powers of two, one
// decimal) or "%1 Bytes"; a negative count reads as bytes.
QString fileSizeText(qint64 bytes);

// The data-log files stored on the controller, loaded when the streams start and kept current
// from the log service's events. The date column is a date-time, so a sorting proxy sorts it
// by time.
class LogListModel : public RecordListModel<Norvex::Log::GetFilesReply>
{
    Q_OBJECT

public:
    enum Column { IdColumn, DateTimeColumn, NameColumn, DescriptionColumn, SizeColumn, ColumnCount };

    explicit LogListModel(AppData& data, QObject* parent = nullptr);

public slots:
    void load();
    void onLoggingStarted(Zelvorin::Norvex::Log::GetFilesReply file);
    void onLoggingStopped(Zelvorin::Norvex::Log::GetFilesReply file);
    void onLogFileDeleted(Zelvorin::Norvex::Log::GetFilesReply file);

protected:
    QVariant cell(const Norvex::Log::GetFilesReply& file, int column, int role) const override;
    Qt::Alignment alignment() const override { return Qt::AlignLeft | Qt::AlignVCenter; }
};

} // namespace Zelvorin
