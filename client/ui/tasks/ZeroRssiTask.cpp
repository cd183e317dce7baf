#include "ui/tasks/ZeroRssiTask.h"

#include "app/AppData.h"
#include "services/TrackClientService.h"

namespace Zelvorin {

ZeroRssiTask::ZeroRssiTask(AppData& data, QList<int> channels)
    : BackgroundTask(data)
    , channels(std::move(channels))
    , track(service<TrackClientService>(data))
{
}

void ZeroRssiTask::work()
{
    if (!track) {
        // A silent end would leave the buttonless wait box up for ever.
        emit statusChanged(NoService, tr("The tracking service is not available."));
        return;
    }
    QList<int32_t> list;
    for (int channel : std::as_const(channels))
        list << int32_t(channel);
    const Core::Status status = track->zeroRssi(list);
    emit statusChanged(status.code(), status.message());
}

} // namespace Zelvorin
