#include "ui/widgets/FrameGate.h"

#include <algorithm>

namespace Zelvorin {

FrameGate::FrameGate(std::function<void()> frame, QObject* parent, int intervalMs)
    : QObject(parent)
    , frame(std::move(frame))
    , interval(intervalMs)
{
    clock.start();
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &FrameGate::runFrame);
}

void FrameGate::request()
{
    if (timer.isActive())
        return;
    // A change after a quiet spell shows at the next turn of the event loop; a stream of
    // changes is drawn once per interval, counted from when the last frame was due rather than
    // from when it ran, so the event loop's delay does not add up frame after frame.
    const qint64 now = clock.elapsed();
    due = std::max(now, lastDue + interval);
    timer.start(int(due - now));
}

void FrameGate::flush()
{
    if (!timer.isActive())
        return;
    timer.stop();
    runFrame();
}

void FrameGate::runFrame()
{
    // Run early (flushed) or far behind (a busy loop): the cadence starts anew from now.
    const qint64 now = clock.elapsed();
    lastDue = now >= due && now - due < interval ? due : now;
    ++frameCount;
    frame();
}

} // namespace Zelvorin
