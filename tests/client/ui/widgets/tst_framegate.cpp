#include "ui/widgets/FrameGate.h"

#include <QTest>

using namespace Zelvorin;

class TestFrameGate : public QObject
{
    Q_OBJECT

private slots:
    void nothingRunsWithoutARequest();
    void requestsBetweenFramesMakeOne();
    void flushRunsAPendingFrame();
    void aLateFrameKeepsTheCadence();
    void aWaitingFrameRidesOnTheNextChange();
};

void TestFrameGate::nothingRunsWithoutARequest()
{
    int frames = 0;
    FrameGate gate([&frames] { ++frames; }, nullptr, 5);
    QTest::qWait(50);
    QCOMPARE(frames, 0);
    QVERIFY(!gate.isPending());
}

void TestFrameGate::requestsBetweenFramesMakeOne()
{
    int frames = 0;
    FrameGate gate([&frames] { ++frames; }, nullptr, 20);
    for (int index = 0; index < 100; ++index)
        gate.request();
    QVERIFY(gate.isPending());
    QTRY_COMPARE(frames, 1);
    // Once run, the gate is idle again until the next request.
    QVERIFY(!gate.isPending());
    QTest::qWait(60);
    QCOMPARE(frames, 1);
    gate.request();
    gate.request();
    QTRY_COMPARE(frames, 2);
    QCOMPARE(gate.frames(), 2);
}

void TestFrameGate::flushRunsAPendingFrame()
{
    int frames = 0;
    FrameGate gate([&frames] { ++frames; }, nullptr, 1000);
    gate.flush();
    QCOMPARE(frames, 0);
    gate.request();
    gate.request();
    gate.flush();
    QCOMPARE(frames, 1);
    QVERIFY(!gate.isPending());
    gate.flush();
    QCOMPARE(frames, 1);
}

// A frame the event loop ran late does not push the next one back: the next is due an interval
// after the last was due, so a stream of changes keeps the gate's rate.
void TestFrameGate::aLateFrameKeepsTheCadence()
{
    int frames = 0;
    FrameGate gate([&frames] { ++frames; }, nullptr, 300);
    gate.request();
    // Due at once, but the loop is busy for a while first.
    QTest::qSleep(40);
    QTRY_COMPARE(frames, 1);
    gate.request();
    const int until = gate.untilFrame();
    // Counted from when it ran it would be about 300 ms away; from when it was due, 260 or less.
    QVERIFY2(until >= 0 && until <= 270, qPrintable(QString::number(until)));
    QTRY_COMPARE(frames, 2);
    QCOMPARE(gate.untilFrame(), -1);
}

// With a wait, a change within the interval is not drawn on a turn of its own when the interval
// ends: the first change after it draws both at once, and a lone change is drawn after the wait.
void TestFrameGate::aWaitingFrameRidesOnTheNextChange()
{
    int frames = 0;
    FrameGate gate([&frames] { ++frames; }, nullptr, 200, 400);
    gate.request();
    QTRY_COMPARE(frames, 1);

    // Within the interval: due after the interval and the wait (without the wait, 200 ms or less).
    gate.request();
    const int until = gate.untilFrame();
    QVERIFY2(until > 300 && until <= 600, qPrintable(QString::number(until)));
    // More changes within the interval change nothing.
    gate.request();
    QCOMPARE(frames, 1);
    QVERIFY(gate.isPending());
    // The first change after the interval is drawn with the one waiting at the end of the turn
    // that brings it, not by the later timer.
    QTest::qSleep(230);
    gate.request();
    QCOMPARE(frames, 1);
    QCOMPARE(gate.untilFrame(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(frames, 2);
    QVERIFY(!gate.isPending());

    // A lone change within the interval is drawn after the wait, not before.
    gate.request();
    QVERIFY(gate.isPending());
    QTest::qWait(250);
    QCOMPARE(frames, 2);
    QTRY_COMPARE_WITH_TIMEOUT(frames, 3, 2000);
    QCOMPARE(gate.frames(), 3);
}

NORVEX_TEST_MAIN(TestFrameGate)
#include "tst_framegate.moc"
