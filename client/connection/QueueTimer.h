#pragma once

#include "connection/AsyncClientOperation.h"
#include "connection/AsyncClientThread.h"

#include <chrono>
#include <functional>
#include <memory>

namespace grpc {
class CompletionQueue;
}

namespace Zelvorin::Grpc {

// Runs `tick` on the completion-queue thread every interval, whatever the GUI thread is doing:
// the keep-alive and the channel's state poll must go on while the window is busy.
class QueueTimer
{
public:
    QueueTimer(grpc::CompletionQueue* queue, std::chrono::milliseconds interval, std::function<void()> tick);
    // Stops it: no tick runs once this returns.
    ~QueueTimer();

    QueueTimer(const QueueTimer&) = delete;
    QueueTimer& operator=(const QueueTimer&) = delete;

    // The first tick comes one interval after the start.
    void start();
    // No tick runs once this returns; a tick running on the queue thread is waited for.
    void stop();
    bool isActive() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace Zelvorin::Grpc
