#include "ui/tasks/UpdateFirmwareTask.h"

#include "app/AppData.h"
#include "services/SystemClientService.h"

namespace Zelvorin {

UpdateFirmwareTask::UpdateFirmwareTask(AppData& data, QString fileName)
    : BackgroundTask(data)
    , fileName(std::move(fileName))
    , system(service<SystemClientService>(data))
{
}

void UpdateFirmwareTask::work()
{
    if (!system) {
        emit error(1, tr("No system service"));
        emit finished();
        return;
    }
    const Core::Status result = system->updateFirmware(
        fileName,
        [this](const Norvex::System::UpdateFirmwareReply& reply) {
            if (reply.has_task())
                emit onProgress(int(reply.task().number()), QString::fromStdString(reply.task().name()),
                                int(reply.task().complete()));
            else if (reply.has_log())
                emit onLogMessage(QString::fromStdString(reply.log().message()));
        },
        &callCancel);
    if (result)
        emit error(result.code(), result.message());
    emit finished();
}

void UpdateFirmwareTask::cancelling()
{
    callCancel.cancel();
}

} // namespace Zelvorin
