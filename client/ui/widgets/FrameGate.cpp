#include "ui/widgets/FrameGate.h"

#include <algorithm>

namespace Zelvorin {

FrameGate::FrameGate(std::function<void()> frame, QObject* parent, int intervalMs, int waitMs)
    : QObject(parent)
    , frame(std::move(frame))
    , interval(intervalMs)
    , wait(std::max(0, waitMs))
{
    clock.start();
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &FrameGate::runFrame);
}

void FrameGate::request()
{
    const qint64 now = clock.elapsed();
    if (timer.isActive()) {
        // A change waiting past the interval is drawn with this one at the end of this turn of
        // the loop, once everything the turn brings has arrived.
        if (waiting && now >= lastDue + interval) {
            waiting = false;
            due = now;
            timer.start(0);
        }
        return;
    }
    // A change after a quiet spell shows at the next turn of the event loop; a stream of
    // changes is drawn once per interval, counted from when the last frame was due rather than
    // from when it ran, so the event loop's delay does not add up frame after frame.
    due = std::max(now, lastDue + interval);
    waiting = due > now && wait > 0;
    if (waiting)
        due += wait;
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
