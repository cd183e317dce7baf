#pragma once

#include "base/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class QObject;

namespace Zelvorin::Grpc {

// How long a stream waits before it opens again (see StreamBackoff).
struct BackoffLimits
{
    std::chrono::milliseconds first{1000};
    std::chrono::milliseconds longest{30000};
    // A stream open this long has proved itself, even without a message.
    std::chrono::milliseconds proven{10000};
};

// The wait before a stream the controller ended is opened again: 1 s, doubled after each end
// that came without a message, at most 30 s. A stream that carried a message, or stayed open
// `proven` long, has shown that it works: its next end starts over at 1 s. An end with the link
// is not the stream's doing: it counts nothing, and the stream opens again as soon as the
// channel is READY. It waits on the clock it is given.
class StreamBackoff
{
public:
    using Limits = BackoffLimits;
    static constexpr std::chrono::milliseconds First{1000};
    static constexpr std::chrono::milliseconds Longest{30000};

    explicit StreamBackoff(std::shared_ptr<Clock> clock, Limits limits = {})
        : clock(std::move(clock))
        , limits(limits)
        , wait(limits.first)
    {
    }

    // Queue thread, at every message.
    void received() { gotMessage.store(true, std::memory_order_relaxed); }

    // GUI thread, when the stream is open again; only the time from here counts towards `proven`.
    void opened()
    {
        openedAt = clock->now();
        wasOpened = true;
    }

    // GUI thread, when the controller ended the stream while the channel stayed READY: runs
    // `then` once the wait is over, unless `context` goes first.
    void waitThen(QObject* context, std::function<void()> then)
    {
        clock->callAt(clock->now() + next(), context, std::move(then));
    }

    // GUI thread, when the stream ended with the link: the next wait is what it was, or 1 s for
    // a stream that had proved itself. Tells whether it had.
    bool cut()
    {
        const bool had = proved();
        if (had)
            wait = limits.first;
        wasOpened = false;
        return had;
    }

    const std::shared_ptr<Clock>& timeSource() const { return clock; }

private:
    bool proved()
    {
        const bool message = gotMessage.exchange(false, std::memory_order_relaxed);
        return message || (wasOpened && clock->now() - openedAt >= limits.proven);
    }

    std::chrono::milliseconds next()
    {
        if (proved())
            wait = limits.first;
        wasOpened = false;
        const std::chrono::milliseconds delay = wait;
        wait = std::min(wait * 2, limits.longest);
        return delay;
    }

    std::shared_ptr<Clock> clock;
    const Limits limits;
    std::atomic_bool gotMessage{false};
    std::chrono::milliseconds wait;
    Clock::Time openedAt{};
    bool wasOpened = false;
};

} // namespace Zelvorin::Grpc
