#include "ui/widgets/FrameGate.h"

#include <algorithm>

namespace Zelvorin {

FrameGate::FrameGate(std::function<void()> frame, QObject* parent, int intervalMs)
    : QObject(parent)
    , frame(std::move(frame))
    , interval(intervalMs)
{
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &FrameGate::runFrame);
}

void FrameGate::request()
{
    if (timer.isActive())
        return;
    // A change after a quiet spell shows at the next turn of the event loop; a stream of
    // changes is drawn once per interval.
    const qint64 waited = sinceLast.isValid() ? sinceLast.elapsed() : interval;
    timer.start(int(std::max<qint64>(0, interval - waited)));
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
    sinceLast.start();
    ++frameCount;
    frame();
}

} // namespace Zelvorin
