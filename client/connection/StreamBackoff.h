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

// The wait before a stream the controller ended is opened again: 1 s, doubled after each end
// that came without a message, at most 30 s; a message starts it over at 1 s. It waits on the
// clock it is given.
class StreamBackoff
{
public:
    static constexpr std::chrono::milliseconds First{1000};
    static constexpr std::chrono::milliseconds Longest{30000};

    explicit StreamBackoff(std::shared_ptr<Clock> clock)
        : clock(std::move(clock))
    {
    }

    // Queue thread, at every message.
    void received() { gotMessage.store(true, std::memory_order_relaxed); }

    // GUI thread, when the stream ended: runs `then` once the wait is over, unless `context`
    // goes first.
    void waitThen(QObject* context, std::function<void()> then)
    {
        clock->callAt(clock->now() + next(), context, std::move(then));
    }

private:
    std::chrono::milliseconds next()
    {
        if (gotMessage.exchange(false, std::memory_order_relaxed))
            wait = First;
        const std::chrono::milliseconds delay = wait;
        wait = std::min(wait * 2, Longest);
        return delay;
    }

    std::shared_ptr<Clock> clock;
    std::atomic_bool gotMessage{false};
    std::chrono::milliseconds wait = First;
};

} // namespace Zelvorin::Grpc
