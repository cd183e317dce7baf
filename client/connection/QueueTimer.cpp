#include "connection/QueueTimer.h"

#include <grpcpp/alarm.h>
#include <grpcpp/completion_queue.h>

namespace Zelvorin::Grpc {

struct QueueTimer::State : AsyncClientOperation
{
    State(grpc::CompletionQueue* queue, std::chrono::milliseconds interval, std::function<void()> tick)
        : queue(queue)
        , interval(interval)
        , tick(std::move(tick))
    {
        finished = true;
    }

    // Under `mutex`.
    void arm()
    {
        armed = true;
        finished = false;
        expectTags(1);
        alarm.Set(queue, std::chrono::system_clock::now() + interval, &firedTag);
    }

    void start()
    {
        QMutexLocker lock(&mutex);
        running = true;
        if (!armed)
            arm();
    }

    void stop()
    {
        QMutexLocker lock(&mutex);
        running = false;
        if (!armed)
            return;
        alarm.Cancel();
        // A cancelled alarm comes back at once; the wait covers a tick running right now.
        waitFinished(1000);
    }

    bool isActive() const
    {
        QMutexLocker lock(&mutex);
        return running;
    }

    // The tick runs under the lock, so a stop never returns while one runs.
    void onFired(bool ok)
    {
        QMutexLocker lock(&mutex);
        armed = false;
        // Not ok: cancelled, or the queue shuts down.
        if (ok && running) {
            tick();
            arm();
            return;
        }
        markFinished();
    }

    grpc::CompletionQueue* const queue;
    const std::chrono::milliseconds interval;
    const std::function<void()> tick;
    grpc::Alarm alarm;
    bool running = false;
    bool armed = false;
    AsyncClientTag firedTag = [this](bool ok) {
        onFired(ok);
        tagReturned();
    };
};

QueueTimer::QueueTimer(grpc::CompletionQueue* queue, std::chrono::milliseconds interval, std::function<void()> tick)
    : state(std::make_shared<State>(queue, interval, std::move(tick)))
{
}

QueueTimer::~QueueTimer()
{
    stop();
}

void QueueTimer::start()
{
    state->start();
}

void QueueTimer::stop()
{
    state->stop();
}

bool QueueTimer::isActive() const
{
    return state->isActive();
}

} // namespace Zelvorin::Grpc
