#include "connection/AsyncClientThread.h"
#include "connection/QueueTimer.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace Zelvorin::Grpc;
using namespace std::chrono_literals;

class TestQueueTimer : public QObject
{
    Q_OBJECT

private slots:
    // The ticks come on the queue thread, while the thread that started the timer runs no event
    // loop at all; once stopped, none comes.
    void ticksOnTheQueueThreadWhileTheCallerSleeps()
    {
        AsyncClientThread thread;
        thread.start();
        std::atomic<int> ticks{0};
        std::atomic<bool> onQueueThread{true};
        QThread* caller = QThread::currentThread();
        QueueTimer timer(thread.completionQueue(), 100ms, [&] {
            if (QThread::currentThread() == caller)
                onQueueThread = false;
            ++ticks;
        });
        QVERIFY(!timer.isActive());
        timer.start();
        QVERIFY(timer.isActive());
        std::this_thread::sleep_for(1000ms);
        QVERIFY2(ticks.load() >= 3, qPrintable(QString::number(ticks.load())));
        QVERIFY(onQueueThread.load());
        timer.stop();
        QVERIFY(!timer.isActive());
        const int stopped = ticks.load();
        std::this_thread::sleep_for(300ms);
        QCOMPARE(ticks.load(), stopped);
        thread.stop();
    }

    // A stop while a tick runs waits for it; a restart ticks again; a timer destroyed while armed
    // leaves nothing owed to the queue, which then shuts down at once.
    void stopsAndRestartsCleanly()
    {
        AsyncClientThread thread;
        thread.start();
        std::atomic<bool> inTick{false};
        std::atomic<int> ticks{0};
        auto timer = std::make_unique<QueueTimer>(thread.completionQueue(), 20ms, [&] {
            inTick = true;
            std::this_thread::sleep_for(50ms);
            ++ticks;
            inTick = false;
        });
        timer->start();
        QTRY_VERIFY(inTick.load());
        timer->stop();
        QVERIFY(!inTick.load());
        const int stopped = ticks.load();
        timer->start();
        QTRY_VERIFY(ticks.load() > stopped);
        {
            QueueTimer armed(thread.completionQueue(), 10s, [] {});
            armed.start();
        }
        timer.reset();
        thread.stop();
        QVERIFY(thread.isFinished());
    }
};

NORVEX_GUILESS_TEST_MAIN(TestQueueTimer)
#include "tst_queuetimer.moc"
