#pragma once

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>

namespace Zelvorin {

class AppData;
class TaskRunner;

// Controller work that runs off the GUI thread (downloads, firmware update, RSSI zeroing). A task
// lives on the GUI thread and runs `work()` on the global thread pool; it reports through its own
// signals, which reach a receiver queued and only while that receiver lives. The application
// data's runner cancels and waits for every task before the services go, so a task never
// outlives what it uses.
class BackgroundTask : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundTask(AppData& data);
    ~BackgroundTask() override;

    // Asks the task to stop at its next check; work already sent is not undone.
    void cancel();
    bool isCancelled() const;

signals:
    // After `work()` returned, whether it finished or was cancelled.
    void done();

protected:
    // Runs on a pool thread; checks isCancelled() between steps.
    virtual void work() = 0;
    // Called by cancel(), on the cancelling thread: a task blocked in a call ends the call here.
    virtual void cancelling() {}

    AppData& data;

private:
    friend class TaskRunner;
    std::atomic_bool cancelled{false};
    TaskRunner* runner = nullptr;
};

// Starts tasks on the global thread pool and keeps count of them, so they can be cancelled and
// waited for. A finished task is deleted on the GUI thread.
class TaskRunner
{
public:
    TaskRunner();
    // Cancels every task, waits for them to return and deletes what is left.
    ~TaskRunner();

    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    // Takes the task and starts it.
    void start(BackgroundTask* task);
    // The same for a read that mostly waits on the controller: loads run on a small pool of their
    // own, so that a long download never holds them up.
    void startLoad(BackgroundTask* task);
    // The same for an operator's command: commands run one at a time, in the order given, so a
    // Stop given after a Go reaches the controller after it.
    void startCommand(BackgroundTask* task);
    // The same for what hand input sends: a thread per axis of its own, so neither waits behind
    // the other or behind the operator's commands.
    void startHandInput(BackgroundTask* task);
    void cancelAll();
    // Waits until no task runs; false when `msecs` passed first (-1 waits for ever).
    bool waitForDone(int msecs = -1);

private:
    friend class BackgroundTask;
    void run(BackgroundTask* task, QThreadPool* pool);
    void finished(BackgroundTask* task);
    void forget(BackgroundTask* task);

    mutable QMutex mutex;
    QWaitCondition idle;
    QSet<BackgroundTask*> running;
    QSet<BackgroundTask*> owned;
    QThreadPool loadPool;
    QThreadPool commandPool;
    QThreadPool handInputPool;
};

} // namespace Zelvorin
