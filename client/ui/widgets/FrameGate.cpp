#include "ui/widgets/FrameGate.h"

#include <algorithm>

namespace Zelvorin {

FrameGate::FrameGate(std::function<void()> frame, QObject* parent, std::shared_ptr<Clock> clock, int intervalMs,
                     int waitMs)
    : QObject(parent)
    , frame(std::move(frame))
    , clock(std::move(clock))
    , timer(this->clock->timer([this] { runFrame(); }))
    , start(this->clock->now())
    , interval(intervalMs)
    , wait(std::max(0, waitMs))
{
}

qint64 FrameGate::elapsed() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - start).count();
}

void FrameGate::request()
{
    const qint64 now = elapsed();
    if (timer->isActive()) {
        // A change waiting past the interval is drawn with this one at the end of this turn of
        // the loop, once everything the turn brings has arrived.
        if (waiting && now >= lastDue + interval) {
            waiting = false;
            due = now;
            timer->start(start + std::chrono::milliseconds(due));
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
    timer->start(start + std::chrono::milliseconds(due));
}

void FrameGate::runFrame()
{
    // Run far behind (a busy loop): the cadence starts anew from now.
    const qint64 now = elapsed();
    lastDue = now >= due && now - due < interval ? due : now;
    ++frameCount;
    frame();
}

} // namespace Zelvorin
