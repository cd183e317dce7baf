#pragma once

#include "base/Clock.h"
#include "connection/CallLimits.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class QObject;

namespace Zelvorin::Grpc {

// The wait before a stream the controller ended is opened again: the first wait, doubled after
// each end, at most the longest (`CallLimits`). Only a stream that stayed open `streamProven`
// long has shown that it works: its next end starts over; a message or two before an end prove
// nothing, so a stream ended soon after it opened is opened again at most once a second. An end
// with the link is not the stream's doing: it counts nothing, and the stream opens again as soon
// as the channel is READY. It waits on the clock it is given.
class StreamBackoff
{
public:
    StreamBackoff(std::shared_ptr<Clock> clock, const CallLimits& limits)
        : clock(std::move(clock))
        , first(limits.streamRetryFirst)
        , longest(limits.streamRetryLongest)
        , proven(limits.streamProven)
        , wait(first)
    {
    }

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

    // GUI thread, when the stream ended with the link: the next wait is what it was, or the first
    // for a stream that had proved itself. Tells whether it had.
    bool cut()
    {
        const bool had = proved();
        if (had)
            wait = first;
        wasOpened = false;
        return had;
    }

    const std::shared_ptr<Clock>& timeSource() const { return clock; }

private:
    bool proved() const { return wasOpened && clock->now() - openedAt >= proven; }

    std::chrono::milliseconds next()
    {
        if (proved())
            wait = first;
        wasOpened = false;
        const std::chrono::milliseconds delay = wait;
        wait = std::min(wait * 2, longest);
        return delay;
    }

    std::shared_ptr<Clock> clock;
    const std::chrono::milliseconds first;
    const std::chrono::milliseconds longest;
    const std::chrono::milliseconds proven;
    std::chrono::milliseconds wait;
    Clock::Time openedAt{};
    bool wasOpened = false;
};

} // namespace Zelvorin::Grpc
