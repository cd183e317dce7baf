#include "ui/tasks/ZeroRssiTask.h"

#include "app/AppData.h"
#include "services/TrackClientService.h"

namespace Zelvorin {

ZeroRssiTask::ZeroRssiTask(AppData& data, QList<int> channels)
    : SessionTask(data, tr("RSSI Zero"))
    , channels(std::move(channels))
    , track(service<TrackClientService>(data))
{
}

// Its one call is made inside `calls`, the thread's current cancel.
Core::Status ZeroRssiTask::run(CallCancel& /*calls*/)
{
    // A silent end would leave the buttonless wait box up for ever.
    if (!track)
        return Core::Status(NoService, tr("The tracking service is not available."));
    QList<int32_t> list;
    for (int channel : std::as_const(channels))
        list << int32_t(channel);
    return track->zeroRssi(list);
}

void ZeroRssiTask::report(const Core::Status& result)
{
    emit statusChanged(result.code(), result.message());
}

} // namespace Zelvorin
