#pragma once

#include "app/SessionTask.h"
#include "services/ClientReaders.h"

#include "Zelvorin/Core/Status.h"

#include <QDateTime>
#include <QSharedPointer>
#include <QString>

namespace Zelvorin {

class LogClientService;
class ScopeRecorderClientService;

// A controller's file name fit for a local file: backslash, slash, colon, asterisk, question
// mark, double quote, less-than, greater-than and vertical bar removed, then lower case.
QString cleanDownloadName(const QString& name);

// Where a data log goes: "<yyyyMMdd-hhmmss-zzz> <name>.csv" (local time) inside `directory`.
// The name cannot leave the directory, whatever the controller called the file.
QString logDownloadPath(const QString& directory, const QDateTime& stamp, const QString& name);

// Where a scope-recorder snapshot goes: "<name>.cdf" inside `directory`.
QString snapshotDownloadPath(const QString& directory, const QString& name);

// Copies one file from the controller to a local path on a pool thread. The file is written
// under a temporary name and takes its place only when every chunk arrived, so a failed or
// cancelled download stores nothing and leaves an existing file as it was. The end of its
// connection's session (and the application's exit) ends a call the controller never answers.
class DownloadFileTask : public SessionTask
{
    Q_OBJECT

public:
    DownloadFileTask(AppData& data, QString source, QString destination);

    const QString& source() const { return sourceId; }
    const QString& destination() const { return destinationPath; }

signals:
    void onProgress(int percentComplete);
    // Before finished(), when the download did not complete.
    void failed(int code, QString message);
    // Always last.
    void finished();

protected:
    Core::Status run(CallCancel& calls) final;
    void report(const Core::Status& result) final;
    // Streams the file; runs on the pool thread and touches nothing of the application data.
    virtual Core::Status download(const DownloadProgress& progress, CallCancel& cancel) = 0;

private:
    const QString sourceId;
    const QString destinationPath;
};

// A data log, through the log service taken when the task is made.
class LogFileDownloadTask : public DownloadFileTask
{
    Q_OBJECT

public:
    LogFileDownloadTask(AppData& data, QString source, QString destination);

protected:
    Core::Status download(const DownloadProgress& progress, CallCancel& cancel) override;

private:
    QSharedPointer<LogClientService> log;
};

// A scope-recorder snapshot, through the recorder service taken when the task is made.
class SnapshotDownloadTask : public DownloadFileTask
{
    Q_OBJECT

public:
    SnapshotDownloadTask(AppData& data, QString source, QString destination);

protected:
    Core::Status download(const DownloadProgress& progress, CallCancel& cancel) override;

private:
    QSharedPointer<ScopeRecorderClientService> recorder;
};

} // namespace Zelvorin
