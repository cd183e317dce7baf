#include "connection/ControllerWatch.h"

#include "connection/ConnectionLog.h"

#include <QDebug>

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

} // namespace Zelvorin
