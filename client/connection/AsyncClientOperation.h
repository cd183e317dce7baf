#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <memory>

namespace Zelvorin::Grpc {

// The state that one asynchronous call shares with the completion-queue thread. It stays
// alive while gRPC still owes it a completion, even when its owner has already let go, so
// no tag ever runs on freed memory.
class AsyncClientOperation : public std::enable_shared_from_this<AsyncClientOperation>
{
public:
    virtual ~AsyncClientOperation();

    // True once the call's final completion has come back.
    bool isFinished() const;

protected:
    // Under `mutex`, before tags are handed to gRPC: each one keeps this object alive.
    void expectTags(int count);
    // Last statement of a tag's function: releases this object after its last tag.
    void tagReturned();
    // Under `mutex`: records the final completion and wakes the waiters.
    void markFinished();
    // Under `mutex`: waits at most timeoutMs for the final completion, not at all when it came.
    void waitFinished(int timeoutMs);

    mutable QMutex mutex;
    QWaitCondition waitCondition;
    bool finished = false;

private:
    int pending = 0;
    std::shared_ptr<AsyncClientOperation> self;
};

} // namespace Zelvorin::Grpc
