#include "app/BackgroundTask.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QThreadPool>

namespace Zelvorin {

BackgroundTask::BackgroundTask(AppData& data)
    : QObject(nullptr)
    , data(data)
{
}

BackgroundTask::~BackgroundTask()
{
    if (runner)
        runner->forget(this);
}

void BackgroundTask::cancel()
{
    cancelled = true;
    cancelling();
}

bool BackgroundTask::isCancelled() const
{
    return cancelled;
}

TaskRunner::~TaskRunner()
{
    cancelAll();
    waitForDone();
    // Tasks whose deferred delete has not run yet; they live on this (the GUI) thread.
    QSet<BackgroundTask*> left;
    {
        QMutexLocker lock(&mutex);
        left.swap(owned);
    }
    qDeleteAll(left);
}

namespace {

// Loads are network waits, not work: at login some twenty owners load at once, and a dialog reads
// its values side by side, so a far controller costs a round trip or two, not one per read.
constexpr int LoadThreads = 24;

} // namespace

TaskRunner::TaskRunner()
{
    loadPool.setMaxThreadCount(LoadThreads);
    loadPool.setObjectName(QStringLiteral("Loads"));
    // One thread: the commands of the channel keep the operator's order.
    commandPool.setMaxThreadCount(1);
    commandPool.setObjectName(QStringLiteral("Commands"));
    handInputPool.setMaxThreadCount(2);
    handInputPool.setObjectName(QStringLiteral("Hand input"));
}

void TaskRunner::start(BackgroundTask* task)
{
    run(task, QThreadPool::globalInstance());
}

void TaskRunner::startLoad(BackgroundTask* task)
{
    run(task, &loadPool);
}

void TaskRunner::startCommand(BackgroundTask* task)
{
    run(task, &commandPool);
}

void TaskRunner::startHandInput(BackgroundTask* task)
{
    run(task, &handInputPool);
}

void TaskRunner::run(BackgroundTask* task, QThreadPool* pool)
{
    {
        QMutexLocker lock(&mutex);
        running.insert(task);
        owned.insert(task);
    }
    task->runner = this;
    pool->start([this, task] {
        if (!task->isCancelled())
            task->work();
        emit task->done();
        finished(task);
    });
}

void TaskRunner::finished(BackgroundTask* task)
{
    QMutexLocker lock(&mutex);
    running.remove(task);
    // Deleted by the GUI thread's event loop, or by the runner when that never comes.
    task->deleteLater();
    if (running.isEmpty())
        idle.wakeAll();
}

void TaskRunner::forget(BackgroundTask* task)
{
    QMutexLocker lock(&mutex);
    owned.remove(task);
}

void TaskRunner::cancelAll()
{
    QMutexLocker lock(&mutex);
    for (BackgroundTask* task : std::as_const(running))
        task->cancel();
}

bool TaskRunner::waitForDone(int msecs)
{
    QMutexLocker lock(&mutex);
    const QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(msecs));
    while (!running.isEmpty()) {
        if (!idle.wait(&mutex, deadline))
            return running.isEmpty();
    }
    return true;
}

} // namespace Zelvorin
