/*
 * Counts the tags gRPC still owes a call and lets the call own itself until that count is back at
 * zero.
 */
#include "connection/AsyncClientOperation.h"

#include <QDeadlineTimer>

namespace Zelvorin::Grpc {

AsyncClientOperation::~AsyncClientOperation() = default;

bool AsyncClientOperation::isFinished() const
{
    QMutexLocker lock(&mutex);
    return finished;
}

void AsyncClientOperation::expectTags(int count)
{
    // Only the step from zero takes the self reference: one more tag on top of three finds it
    // already held.
    if (pending == 0)
        self = shared_from_this();
    pending += count;
}

void AsyncClientOperation::tagReturned()
{
    std::shared_ptr<AsyncClientOperation> last;
    {
        QMutexLocker lock(&mutex);
        if (--pending == 0)
            last = std::move(self);
    }
    // `last` may hold the final reference: this object ends here, after the lock is gone.
}

void AsyncClientOperation::markFinished()
{
    finished = true;
    waitCondition.wakeAll();
}

void AsyncClientOperation::waitFinished(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Rechecks after each wake-up, as a wait may end early.
    while (!finished && !deadline.hasExpired())
        waitCondition.wait(&mutex, deadline);
}

} // namespace Zelvorin::Grpc
