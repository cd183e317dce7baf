/*
 * Follows a background task from its start to its deletion: where its result arrives, what happens
 * when the receiver is gone, how long a wait may last, and how the application data ends running
 * work. A probe task occupies a thread until the test hands it a permit or it is cancelled, so the
 * test decides when it finishes. One semaphore reports that the work has begun, the other lets it
 * end, and static counters record what can no longer be asked of a deleted task.
 */
#include "app/AppData.h"
#include "app/BackgroundTask.h"

#include "TestMain.h"

#include <QPointer>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

using namespace Zelvorin;

namespace {

// Works until cancelled or released, and says on which thread it ran.
class ProbeTask : public BackgroundTask
{
    Q_OBJECT

public:
    // Only a reference to the semaphore is kept, so the test's semaphore must outlive the work.
    ProbeTask(AppData& data, QSemaphore& release)
        : BackgroundTask(data)
        , release(release)
    {
    }

    ~ProbeTask() override { ++destroyed; }

    // Atomic because the work may count on another thread than the one that reads; static, so they
    // remain readable after the task is gone.
    static inline std::atomic_int destroyed{0};
    static inline std::atomic_int cancelsSeen{0};

signals:
    void result(bool onPoolThread);

protected:
    void work() override
    {
        // Signalled before the wait, so a test that acquires it knows the work is running and not
        // merely queued.
        started.release();
        // Waiting 5 ms at a time lets the loop look for a cancel in between; an endless acquire
        // would never notice one. A cancelled task returns without a result.
        while (!release.tryAcquire(1, 5)) {
            if (isCancelled()) {
                ++cancelsSeen;
                return;
            }
        }
        emit result(QThread::currentThread() != qApp->thread());
    }

public:
    QSemaphore started;

private:
    QSemaphore& release;
};

// Serves as the context object of a connection: its thread decides where the slot runs, and its
// destruction ends the connection.
class ResultReceiver : public QObject
{
public:
    QList<bool> results;
};

} // namespace

class TestBackgroundTask : public QObject
{
    Q_OBJECT

public:
    explicit TestBackgroundTask(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init()
    {
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
        // Set before the application data is built, so that user settings opened from then on lie
        // in the temporary directory.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        data = std::make_unique<AppData>();
        // The static counters carry over from test to test, so they start again at zero.
        ProbeTask::destroyed = 0;
        ProbeTask::cancelsSeen = 0;
    }
    void cleanup() { data.reset(); }

    void resultReachesReceiverOnGuiThread()
    {
        // One permit is there from the start, so the work finishes without a further signal.
        QSemaphore release(1);
        auto* task = new ProbeTask(*data, release);
        ResultReceiver receiver;
        connect(task, &ProbeTask::result, &receiver, [&receiver](bool onPool) {
            QCOMPARE(QThread::currentThread(), qApp->thread());
            receiver.results << onPool;
        });
        QSignalSpy done(task, &BackgroundTask::done);
        data->tasks.start(task);
        QTRY_COMPARE(receiver.results, QList<bool>{true});
        QTRY_COMPARE(ProbeTask::destroyed.load(), 1);
        QVERIFY(data->tasks.waitForDone(0));
    }

    void goneReceiverGetsNothing()
    {
        QSemaphore release;
        auto* task = new ProbeTask(*data, release);
        auto receiver = std::make_unique<ResultReceiver>();
        QList<bool>* results = &receiver->results;
        connect(task, &ProbeTask::result, receiver.get(), [results](bool onPool) { *results << onPool; });
        data->tasks.start(task);
        // The work must be running before the receiver goes, and the permit comes last, so the
        // result is emitted when nobody is left to take it.
        QVERIFY(task->started.tryAcquire(1, 5000));
        receiver.reset();
        release.release();
        QVERIFY(data->tasks.waitForDone(5000));
        QTRY_COMPARE(ProbeTask::destroyed.load(), 1);
    }

    void waitForDoneTimesOutWhileBusy()
    {
        QSemaphore release;
        auto* task = new ProbeTask(*data, release);
        data->tasks.start(task);
        QVERIFY(task->started.tryAcquire(1, 5000));
        // With no permit given, neither a 50 ms wait nor an immediate check may succeed; the same
        // call does once the task is released.
        QVERIFY(!data->tasks.waitForDone(50));
        QVERIFY(!data->tasks.waitForDone(0));
        release.release();
        QVERIFY(data->tasks.waitForDone(5000));
    }

    // The application data going away cancels a busy task and waits for it before the services
    // and models it may use are destroyed; nothing is left behind.
    void appDataWaitsForCancelledTasks()
    {
        QSemaphore release;
        auto* task = new ProbeTask(*data, release);
        QPointer<ProbeTask> watch(task);
        data->tasks.start(task);
        QVERIFY(task->started.tryAcquire(1, 5000));
        // The semaphore never gets a permit, so only a cancel can end the work. The checks that
        // follow do not poll: the deletion has to be complete when this returns.
        data.reset();
        QVERIFY(watch.isNull());
        QCOMPARE(ProbeTask::cancelsSeen.load(), 1);
        QCOMPARE(ProbeTask::destroyed.load(), 1);
    }

private:
    QString isolationError;
    QTemporaryDir settings;
    std::unique_ptr<AppData> data;
};

NORVEX_ISOLATED_TEST_MAIN(TestBackgroundTask)

#include "tst_backgroundtask.moc"
