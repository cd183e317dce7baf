#pragma once

#include "base/Clock.h"

#include <QObject>

#include <functional>
#include <memory>
#include <utility>

namespace Zelvorin {

// Turns any number of change notices into at most one frame per display interval. Nothing
// runs while nothing changes: the timer is armed by a request and stops after its frame, so
// an idle, hidden or disconnected owner costs no wake-ups. Time is the clock's it is given.
class FrameGate : public QObject
{
    Q_OBJECT

public:
    static constexpr int IntervalMs = 32;
    // What the status stream drives: a status within the interval waits for the next one to be
    // drawn with it, so a stream wakes the loop once per status (at 50 Hz, a frame every second
    // status), and a frame follows the last status at most 46 ms later.
    static constexpr int StreamIntervalMs = 30;
    static constexpr int StreamWaitMs = 16;

    // With `waitMs`, a change within the interval waits that much longer for a later one, and
    // the first change after the interval is drawn in the turn that brings it: a stream of
    // changes is drawn in the turns that bring them rather than in turns of its own.
    FrameGate(std::function<void()> frame, QObject* parent, std::shared_ptr<Clock> clock, int intervalMs = IntervalMs,
              int waitMs = 0);
    // A gate on the steady clock for what the status stream drives.
    static FrameGate* forStream(std::function<void()> frame, QObject* parent)
    {
        return new FrameGate(std::move(frame), parent, std::make_shared<SteadyClock>(), StreamIntervalMs, StreamWaitMs);
    }

    // Something shown may have changed: run the frame once the interval since the last is up.
    void request();
    bool isPending() const { return timer->isActive(); }
    int frames() const { return frameCount; }

private:
    void runFrame();
    // Milliseconds on the clock since the gate was made.
    qint64 elapsed() const;

    std::function<void()> frame;
    std::shared_ptr<Clock> clock;
    std::unique_ptr<Clock::Timer> timer;
    Clock::Time start;
    int interval;
    int wait;
    // The pending frame waits past the interval for a later change.
    bool waiting = false;
    // When the pending frame is due, and when the last one was (ms since `start`; before any
    // frame, an interval before the start).
    qint64 due = 0;
    qint64 lastDue = -interval;
    int frameCount = 0;
};

} // namespace Zelvorin
