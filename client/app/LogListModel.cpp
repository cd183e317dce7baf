/*
 * Keeps a table of log files in step with a log service. Each time the follower hands over the
 * service, the constructor's callback links three events and then reads the whole list; after that
 * a finished log adds a row and a deletion takes one away. Rows hold the reply records themselves,
 * and cell() derives the shown values on demand, so no formatted text has to be kept up to date.
 */
#include "app/LogListModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "services/LogClientService.h"

#include <QDateTime>

namespace Zelvorin {

using Norvex::Log::GetFilesReply;

QString fileSizeText(qint64 bytes)
{
    constexpr qint64 KB = 1024;
    constexpr qint64 MB = KB * 1024;
    constexpr qint64 GB = MB * 1024;
    constexpr qint64 TB = GB * 1024;
    // Divides as double, since integer division would lose the decimal.
    const auto scaled = [bytes](qint64 unit) { return QString::number(double(bytes) / double(unit), 'f', 1); };
    // Largest unit first, so the first match decides: 1536 fails the tests for TB, GB and MB and
    // gives 1536 / 1024 = "1.5 KB", while 1023 stays "1023 Bytes".
    if (bytes >= TB)
        return QStringLiteral("%1 TB").arg(scaled(TB));
    if (bytes >= GB)
        return QStringLiteral("%1 GB").arg(scaled(GB));
    if (bytes >= MB)
        return QStringLiteral("%1 MB").arg(scaled(MB));
    if (bytes >= KB)
        return QStringLiteral("%1 KB").arg(scaled(KB));
    return QStringLiteral("%1 Bytes").arg(bytes);
}

LogListModel::LogListModel(AppData& data, QObject* parent)
    : RecordListModel(data, parent, &GetFilesReply::id, ColumnCount,
                      {tr("Id"), tr("Date & Time"), tr("Name"), tr("Description"), tr("Size")})
{
    setIncompleteText(tr("The list of log files could not be read completely."));
    follower->follow<LogClientService>([this](LogClientService& service) {
        follower->link(&service, &LogClientService::onFileDeleted, this, &LogListModel::onLogFileDeleted);
        follower->link(&service, &LogClientService::onLoggingStarted, this, &LogListModel::onLoggingStarted);
        follower->link(&service, &LogClientService::onLoggingStopped, this, &LogListModel::onLoggingStopped);
        load();
    });
}

QVariant LogListModel::cell(const GetFilesReply& file, int column, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case IdColumn:
        return QString::fromStdString(file.id());
    case DateTimeColumn:
        // The stamp counts milliseconds since the epoch and is converted to the client's time
        // zone.
        return QDateTime::fromMSecsSinceEpoch(file.datetime()).toLocalTime();
    case NameColumn:
        return QString::fromStdString(file.name());
    case DescriptionColumn:
        return QString::fromStdString(file.description());
    case SizeColumn:
        return fileSizeText(file.size());
    default:
        return {};
    }
}

void LogListModel::load()
{
    loadList<LogClientService>(
        [](LogClientService& log) {
            ListRead<QList<GetFilesReply>> files;
            // took() notes a read cut short by the transport; loadList then leaves the rows alone
            // instead of calling replaceRows.
            files.took(log.getFiles(files.value));
            return files;
        },
        [this](QList<GetFilesReply> files) { replaceRows(std::move(files)); });
}

void LogListModel::onLoggingStarted(GetFilesReply /*file*/)
{
    // A file being written is not listed; it comes with its stop.
}

void LogListModel::onLoggingStopped(GetFilesReply file)
{
    appendRow(file);
}

void LogListModel::onLogFileDeleted(GetFilesReply file)
{
    // An id that is not listed gives -1, which removeRowAt ignores.
    removeRowAt(firstRow(file.id()));
}

} // namespace Zelvorin
