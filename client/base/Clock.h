#pragma once

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace Zelvorin {

// Steady time and the timers that run on it, for code that keeps time (frame gates, the stream
// back-off). The program gives such code the steady clock; a test gives it a clock it steps, so
// what would take seconds runs at once, at the times it is due.
class Clock
{
public:
    using Time = std::chrono::steady_clock::time_point;

    // Runs its action once the clock reaches the time it was started for, on the event loop of the
    // thread that started it: never inside start(), so a time already come runs at the next turn.
    class Timer
    {
    public:
        virtual ~Timer() = default;
        // Replaces a start still pending.
        virtual void start(Time at) = 0;
        virtual void stop() = 0;
        virtual bool isActive() const = 0;
    };

    virtual ~Clock() = default;

    virtual Time now() const = 0;
    // A timer for one thread, stopped when it goes.
    virtual std::unique_ptr<Timer> timer(std::function<void()> action) = 0;
    // Runs `action` once at `at` on the calling thread's event loop, unless `context` goes first.
    virtual void callAt(Time at, QObject* context, std::function<void()> action) = 0;
};

// The program's clock: std::chrono::steady_clock with Qt's timers (precise ones for Timer). It
// keeps nothing of its own.
class SteadyClock final : public Clock
{
public:
    Time now() const override { return std::chrono::steady_clock::now(); }
    std::unique_ptr<Timer> timer(std::function<void()> action) override;
    void callAt(Time at, QObject* context, std::function<void()> action) override;
};

} // namespace Zelvorin
