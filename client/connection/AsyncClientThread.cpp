/*
 * Takes completions off the queue and calls the function behind each tag, until the queue is shut
 * down and empty.
 */
#include "connection/AsyncClientThread.h"

#include <grpcpp/completion_queue.h>

namespace Zelvorin::Grpc {

namespace {

void deliver(void* tag, bool ok)
{
    if (tag)
        (*static_cast<AsyncClientTag*>(tag))(ok);
}

} // namespace

AsyncClientThread::AsyncClientThread(QObject* parent)
    : QThread(parent)
    , queue(std::make_unique<grpc::CompletionQueue>())
{
}

AsyncClientThread::~AsyncClientThread()
{
    stop();
    if (!drained) {
        queue->Shutdown();
        drain();
    }
}

grpc::CompletionQueue* AsyncClientThread::completionQueue() const
{
    return queue.get();
}

void AsyncClientThread::stop()
{
    if (!isRunning())
        return;
    requestInterruption();
    // Follows the interruption request, so what run takes from here on is delivered with ok false.
    queue->Shutdown();
    wait();
}

void AsyncClientThread::run()
{
    void* tag = nullptr;
    bool ok = false;
    while (queue->Next(&tag, &ok)) {
        if (isInterruptionRequested()) {
            // Already off the queue, so drain would miss it and its owner's tag would stay owed.
            deliver(tag, false);
            break;
        }
        deliver(tag, ok);
    }
    drain();
}

// After an interruption the owners still learn that their tags came back, but no handler runs.
void AsyncClientThread::drain()
{
    void* tag = nullptr;
    bool ok = false;
    // Next blocks until an event comes or the shut-down queue is empty.
    while (queue->Next(&tag, &ok))
        deliver(tag, false);
    drained = true;
}

} // namespace Zelvorin::Grpc
