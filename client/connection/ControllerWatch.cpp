#include "connection/ControllerWatch.h"

#include "connection/ConnectionLog.h"

#include <QDebug>

namespace Zelvorin {

ControllerWatch& ControllerWatch::instance()
{
    static ControllerWatch watch;
    return watch;
}

void ControllerWatch::markNotAnswering()
{
    ++stalls;
    if (!notAnswering.exchange(true))
        qCWarning(lcConnection, "The controller is not answering; calls fail at once until a keep-alive gets through");
}

// Only a keep-alive sent after the last stall tells that the controller answers again.
void ControllerWatch::answered(quint64 sentAt)
{
    if (sentAt == stalls.load() && notAnswering.exchange(false))
        qCDebug(lcConnection, "The controller answers again");
}

void ControllerWatch::reset()
{
    ++stalls;
    notAnswering.store(false);
}

void ControllerWatch::reportUnauthenticated()
{
    emit loginExpired();
}

} // namespace Zelvorin
