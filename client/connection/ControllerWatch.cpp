#include "connection/ControllerWatch.h"

#include "connection/ConnectionLog.h"

#include <QDebug>

#include <grpcpp/client_context.h>

#include <algorithm>

namespace Zelvorin {

ControllerWatch::ControllerWatch(CallLimits limits)
    : unaryDeadline(limits.unaryDeadline.count())
    , streamIdle(limits.streamIdle.count())
    , streamRetryFirst(limits.streamRetryFirst.count())
    , streamRetryLongest(limits.streamRetryLongest.count())
    , streamProven(limits.streamProven.count())
{
}

CallLimits ControllerWatch::limits() const
{
    using std::chrono::milliseconds;
    return {milliseconds(unaryDeadline.load()), milliseconds(streamIdle.load()), milliseconds(streamRetryFirst.load()),
            milliseconds(streamRetryLongest.load()), milliseconds(streamProven.load())};
}

void ControllerWatch::setLimits(CallLimits next)
{
    unaryDeadline.store(next.unaryDeadline.count());
    streamIdle.store(next.streamIdle.count());
    streamRetryFirst.store(next.streamRetryFirst.count());
    streamRetryLongest.store(next.streamRetryLongest.count());
    streamProven.store(next.streamProven.count());
}

void ControllerWatch::markNotAnswering()
{
    ++stalls;
    {
        const std::lock_guard lock(flightMutex);
        for (InFlight* flight : flights) {
            if (!flight->wasCut) {
                flight->wasCut = true;
                flight->call->TryCancel();
            }
        }
    }
    if (!notAnswering.exchange(true)) {
        qCWarning(lcConnection, "The controller is not answering; calls fail at once until a keep-alive gets through");
        emit answeringChanged(false);
    }
}

// Only a keep-alive sent after the last stall tells that the controller answers again.
void ControllerWatch::answered(quint64 sentAt)
{
    if (sentAt == stalls.load() && notAnswering.exchange(false)) {
        qCDebug(lcConnection, "The controller answers again");
        emit answeringChanged(true);
    }
}

void ControllerWatch::reset()
{
    ++stalls;
    if (notAnswering.exchange(false))
        emit answeringChanged(true);
}

void ControllerWatch::reportUnauthenticated()
{
    emit loginExpired();
}

ControllerWatch::InFlight::InFlight(ControllerWatch& watch, grpc::ClientContext* call, bool gated)
    : watch(watch)
    , call(call)
{
    const std::lock_guard lock(watch.flightMutex);
    watch.flights.push_back(this);
    // Marked between the caller's check and here.
    if (gated && watch.isNotAnswering()) {
        wasCut = true;
        call->TryCancel();
    }
}

ControllerWatch::InFlight::~InFlight()
{
    const std::lock_guard lock(watch.flightMutex);
    watch.flights.erase(std::find(watch.flights.begin(), watch.flights.end(), this));
}

bool ControllerWatch::InFlight::cut() const
{
    const std::lock_guard lock(watch.flightMutex);
    return wasCut;
}

} // namespace Zelvorin
