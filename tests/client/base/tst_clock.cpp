#include "base/Clock.h"

#include <QTest>

using namespace Zelvorin;
using namespace std::chrono_literals;

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    // The steady clock's timer runs at its time or later, never inside its start, and once per
    // start; a new start replaces the last, a stop drops it.
    void timerRunsOnceAtItsTime()
    {
        SteadyClock clock;
        std::vector<Clock::Time> runs;
        const auto timer = clock.timer([&runs, &clock] { runs.push_back(clock.now()); });
        QVERIFY(!timer->isActive());

        // A time already past: at the next turn of the loop.
        timer->start(clock.now() - 1s);
        QVERIFY(timer->isActive());
        QVERIFY(runs.empty());
        QTRY_COMPARE(runs.size(), std::size_t(1));
        QVERIFY(!timer->isActive());

        // Part of a millisecond ahead: not before it.
        const Clock::Time at = clock.now() + 1500us;
        timer->start(clock.now() + 1h);
        timer->start(at);
        QTRY_COMPARE(runs.size(), std::size_t(2));
        QVERIFY(runs.back() >= at);

        timer->start(clock.now());
        timer->stop();
        QVERIFY(!timer->isActive());
        timer->start(clock.now() + 2ms);
        QTRY_COMPARE(runs.size(), std::size_t(3));
        QCoreApplication::processEvents();
        QCOMPARE(runs.size(), std::size_t(3));
    }

    // A call runs at its time or later, in the order of the times; one whose context went first
    // does not run.
    void callsRunInTimeOrderWhileTheirContextLives()
    {
        SteadyClock clock;
        QStringList ran;
        QObject kept;
        auto dropped = std::make_unique<QObject>();
        const Clock::Time start = clock.now();
        clock.callAt(start + 20ms, &kept, [&ran] { ran << "last"; });
        clock.callAt(start + 5ms, dropped.get(), [&ran] { ran << "dropped"; });
        clock.callAt(start + 10ms, &kept,
                     [&ran, &clock, start] { ran << (clock.now() >= start + 10ms ? "second" : "early"); });
        clock.callAt(start - 1s, &kept, [&ran] { ran << "first"; });
        QVERIFY(ran.isEmpty());
        dropped.reset();
        QTRY_COMPARE(ran, (QStringList{"first", "second", "last"}));
    }
};

NORVEX_GUILESS_TEST_MAIN(TestClock)
#include "tst_clock.moc"
