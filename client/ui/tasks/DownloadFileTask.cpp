/*
 * Builds local paths for downloaded files and runs the downloads as session tasks. The base task's
 * run() turns percentages into signals and hands over to the subclass's download(), which passes
 * the call on to a service held since construction. The resulting status comes back to report(),
 * which ends the task with finished() whether or not it failed.
 */
#include "ui/tasks/DownloadFileTask.h"

#include "app/AppData.h"
#include "services/LogClientService.h"
#include "services/ScopeRecorderClientService.h"

#include <QRegularExpression>

namespace Zelvorin {

QString cleanDownloadName(const QString& name)
{
    // "Logs/Run:1" becomes "logsrun1": the separators go too, so the result is a single path
    // component.
    static const QRegularExpression removed(QStringLiteral(R"([\\/:*?"<>|])"));
    return QString(name).remove(removed).toLower();
}

QString logDownloadPath(const QString& directory, const QDateTime& stamp, const QString& name)
{
    const QString file =
        QStringLiteral("%1 %2.csv")
            .arg(stamp.toLocalTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")), cleanDownloadName(name));
    return downloadPath(directory, file);
}

QString snapshotDownloadPath(const QString& directory, const QString& name)
{
    return downloadPath(directory, QStringLiteral("%1.cdf").arg(cleanDownloadName(name)));
}

// The base is initialised before the members, so the title reads source before it is moved from.
DownloadFileTask::DownloadFileTask(AppData& data, QString source, QString destination)
    : SessionTask(data, tr("Download of %1").arg(source))
    , sourceId(std::move(source))
    , destinationPath(std::move(destination))
{
}

Core::Status DownloadFileTask::run(CallCancel& calls)
{
    const DownloadProgress progress = [this](int percent) { emit onProgress(percent); };
    return download(progress, calls);
}

void DownloadFileTask::report(const Core::Status& result)
{
    // A Status tests true when it carries an error, so success skips failed().
    if (result)
        emit failed(result.code(), result.message());
    emit finished();
}

LogFileDownloadTask::LogFileDownloadTask(AppData& data, QString source, QString destination)
    : DownloadFileTask(data, std::move(source), std::move(destination))
    , log(service<LogClientService>(data))
{
}

Core::Status LogFileDownloadTask::download(const DownloadProgress& progress, CallCancel& cancel)
{
    // The service may have been absent at construction; the error then reaches the operator
    // through report().
    if (!log)
        return Core::Status(1, tr("No log service"));
    return log->downloadFile(source(), destination(), progress, &cancel);
}

SnapshotDownloadTask::SnapshotDownloadTask(AppData& data, QString source, QString destination)
    : DownloadFileTask(data, std::move(source), std::move(destination))
    , recorder(service<ScopeRecorderClientService>(data))
{
}

Core::Status SnapshotDownloadTask::download(const DownloadProgress& progress, CallCancel& cancel)
{
    if (!recorder)
        return Core::Status(1, tr("No scope recorder service"));
    return recorder->downloadSnapshot(source(), destination(), progress, &cancel);
}

} // namespace Zelvorin
