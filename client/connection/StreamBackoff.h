#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>

namespace Zelvorin::Grpc {

// The wait before a stream the controller ended is opened again: 1 s, doubled after each end
// that came without a message, at most 30 s; a message starts it over at 1 s.
class StreamBackoff
{
public:
    static constexpr std::chrono::milliseconds First{1000};
    static constexpr std::chrono::milliseconds Longest{30000};

    // Queue thread, at every message.
    void received() { gotMessage.store(true, std::memory_order_relaxed); }

    // GUI thread, when the stream ended: how long to wait before opening it again.
    std::chrono::milliseconds next()
    {
        if (gotMessage.exchange(false, std::memory_order_relaxed))
            wait = First;
        const std::chrono::milliseconds delay = wait;
        wait = std::min(wait * 2, Longest);
        return delay;
    }

private:
    std::atomic_bool gotMessage{false};
    std::chrono::milliseconds wait = First;
};

} // namespace Zelvorin::Grpc
