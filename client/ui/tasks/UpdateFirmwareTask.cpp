/*
 * Runs a firmware update through the system service and turns its streamed replies into signals.
 * run() makes one call that emits progress and log text as replies come in, and report() then
 * emits error() for a failed status and finished() in either case.
 */
#include "ui/tasks/UpdateFirmwareTask.h"

#include "app/AppData.h"
#include "services/SystemClientService.h"

#include <QFileInfo>

namespace Zelvorin {

UpdateFirmwareTask::UpdateFirmwareTask(AppData& data, QString fileName)
    : SessionTask(data, tr("Firmware update with %1").arg(QFileInfo(fileName).fileName()))
    , fileName(std::move(fileName))
    , system(service<SystemClientService>(data))
{
}

Core::Status UpdateFirmwareTask::run(CallCancel& calls)
{
    if (!system)
        return Core::Status(1, tr("No system service"));
    return system->updateFirmware(
        fileName,
        [this](const Norvex::System::UpdateFirmwareReply& reply) {
            // A reply is handled as a task step or a log line, with the step tested first; one
            // that has neither is dropped.
            if (reply.has_task())
                emit onProgress(int(reply.task().number()), QString::fromStdString(reply.task().name()),
                                int(reply.task().complete()));
            else if (reply.has_log())
                emit onLogMessage(QString::fromStdString(reply.log().message()));
        },
        &calls);
}

void UpdateFirmwareTask::report(const Core::Status& result)
{
    if (result)
        emit error(result.code(), result.message());
    emit finished();
}

} // namespace Zelvorin
