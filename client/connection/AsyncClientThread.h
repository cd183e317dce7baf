#pragma once

#include <QThread>

#include <functional>
#include <memory>

namespace grpc {
class CompletionQueue;
}

namespace Zelvorin::Grpc {

// What every tag handed to the queue points at. It is called once per completion, with
// gRPC's ok flag; ok is false also for events drained after the queue was shut down.
using AsyncClientTag = std::function<void(bool ok)>;

// The thread that owns the completion queue and runs each completion's tag.
class AsyncClientThread : public QThread
{
    Q_OBJECT

public:
    explicit AsyncClientThread(QObject* parent = nullptr);
    // Drains the queue when the thread never ran, so no tag is left owed.
    ~AsyncClientThread() override;

    grpc::CompletionQueue* completionQueue() const;

    // Interrupts, shuts the queue down and waits until every queued event has been handed back.
    // Calls still open on the queue must have been cancelled first, or the drain waits for them.
    void stop();

protected:
    void run() override;

private:
    void drain();

    std::unique_ptr<grpc::CompletionQueue> queue;
    bool drained = false;
};

} // namespace Zelvorin::Grpc
