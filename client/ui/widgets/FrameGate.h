#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace Zelvorin {

// Turns any number of change notices into at most one frame per display interval. Nothing
// runs while nothing changes: the timer is armed by a request and stops after its frame, so
// an idle, hidden or disconnected owner costs no wake-ups.
class FrameGate : public QObject
{
    Q_OBJECT

public:
    // A little under 33 ms: a frame once 33 ms were up, plus the event loop's own delay, came
    // out under 30 a second.
    static constexpr int IntervalMs = 30;

    FrameGate(std::function<void()> frame, QObject* parent, int intervalMs = IntervalMs);

    // Something shown may have changed: run the frame once the interval since the last is up.
    void request();
    bool isPending() const { return timer.isActive(); }
    // Runs a pending frame now (for tests and benchmarks that drive frames themselves).
    void flush();
    int frames() const { return frameCount; }

private:
    void runFrame();

    std::function<void()> frame;
    QTimer timer;
    QElapsedTimer sinceLast;
    int interval;
    int frameCount = 0;
};

} // namespace Zelvorin
