#pragma once

#include "base/Clock.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Zelvorin::Testing {

// A clock that stands still until the test moves it. What falls due on the way runs as the step
// reaches it, earliest first (in the order started at one time), with the clock at its time; a
// timer or call never runs inside the start that set it, as in the program's event loop.
class SteppedClock final : public Clock
{
public:
    // Time moves on by `step`; a step of 0 runs what is due now (in the program, at the next
    // turn of the event loop).
    void advance(std::chrono::milliseconds step)
    {
        const Time until = current + step;
        while (const auto next = takeNext(until)) {
            current = std::max(current, next->at);
            next->run();
        }
        current = until;
    }

    // Time moves on while the event loop is busy: what falls due runs late, at the next advance.
    void stall(std::chrono::milliseconds step) { current += step; }

    // Timers started and calls not yet run.
    int pending() const { return int(state->due.size()); }
    // Milliseconds until the earliest of them is due (0 when it is overdue), -1 when none is.
    int untilNext() const
    {
        if (state->due.empty())
            return -1;
        const auto first = std::min_element(state->due.begin(), state->due.end(),
                                            [](const Due& a, const Due& b) { return a.at < b.at; });
        return int(std::max<std::int64_t>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(first->at - current).count()));
    }

    Time now() const override { return current; }

    std::unique_ptr<Timer> timer(std::function<void()> action) override
    {
        return std::make_unique<SteppedTimer>(state, std::move(action));
    }

    void callAt(Time at, QObject* context, std::function<void()> action) override
    {
        const bool guarded = context != nullptr;
        QPointer<QObject> alive(context);
        state->add(nullptr, at, [guarded, alive, action = std::move(action)] {
            if (!guarded || alive)
                action();
        });
    }

private:
    struct Due
    {
        const void* owner; // the timer, or null for a call
        Time at;
        std::uint64_t order;
        std::function<void()> run;
    };

    struct State
    {
        void add(const void* owner, Time at, std::function<void()> run)
        {
            due.push_back({owner, at, ++started, std::move(run)});
        }
        void drop(const void* owner)
        {
            due.erase(std::remove_if(due.begin(), due.end(), [owner](const Due& item) { return item.owner == owner; }),
                      due.end());
        }
        bool has(const void* owner) const
        {
            return std::any_of(due.begin(), due.end(), [owner](const Due& item) { return item.owner == owner; });
        }

        std::vector<Due> due;
        std::uint64_t started = 0;
    };

    class SteppedTimer final : public Timer
    {
    public:
        SteppedTimer(std::shared_ptr<State> state, std::function<void()> action)
            : state(std::move(state))
            , action(std::move(action))
        {
        }
        ~SteppedTimer() override { state->drop(this); }

        void start(Time at) override
        {
            state->drop(this);
            state->add(this, at, action);
        }
        void stop() override { state->drop(this); }
        bool isActive() const override { return state->has(this); }

    private:
        std::shared_ptr<State> state;
        std::function<void()> action;
    };

    // The earliest of what is due by `until`, taken off the list, so it may start again as it runs.
    std::unique_ptr<Due> takeNext(Time until)
    {
        auto& due = state->due;
        auto next = std::min_element(due.begin(), due.end(), [](const Due& a, const Due& b) {
            return a.at != b.at ? a.at < b.at : a.order < b.order;
        });
        if (next == due.end() || next->at > until)
            return nullptr;
        auto taken = std::make_unique<Due>(std::move(*next));
        due.erase(next);
        return taken;
    }

    std::shared_ptr<State> state = std::make_shared<State>();
    Time current{};
};

} // namespace Zelvorin::Testing
