/*
 * Turns points on the steady clock into Qt timer intervals, for a restartable timer and for
 * one-off calls.
 */
#include "base/Clock.h"

#include <QTimer>

#include <algorithm>
#include <climits>

namespace Zelvorin {

namespace {

// Whole milliseconds from now until `at`, rounded up so a timer never runs before its time.
int millisecondsUntil(Clock::Time at)
{
    // With 2.1 ms left this gives 3; a plain cast would give 2 and run too early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - std::chrono::steady_clock::now()).count();
    // A time already past gives a negative count, which becomes 0 and runs at the next turn of the
    // event loop.
    return int(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

class SteadyTimer final : public Clock::Timer
{
public:
    explicit SteadyTimer(std::function<void()> action)
    {
        // A QTimer repeats by default; one start must give one run.
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, std::move(action));
    }

    void start(Clock::Time at) override { timer.start(millisecondsUntil(at)); }
    void stop() override { timer.stop(); }
    bool isActive() const override { return timer.isActive(); }

private:
    QTimer timer;
};

} // namespace

std::unique_ptr<Clock::Timer> SteadyClock::timer(std::function<void()> action)
{
    return std::make_unique<SteadyTimer>(std::move(action));
}

void SteadyClock::callAt(Time at, QObject* context, std::function<void()> action)
{
    QTimer::singleShot(millisecondsUntil(at), context, std::move(action));
}

} // namespace Zelvorin
