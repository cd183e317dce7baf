#include "ui/widgets/FrameGate.h"

#include "SteppedClock.h"

#include <QTest>

using namespace Zelvorin;
using namespace std::chrono_literals;
using Zelvorin::Testing::SteppedClock;

class TestFrameGate : public QObject
{
    Q_OBJECT

private slots:
    void nothingRunsWithoutARequest();
    void requestsBetweenFramesMakeOne();
    void aPendingFrameRunsOnceAtItsTime();
    void aLateFrameKeepsTheCadence();
    void aWaitingFrameRidesOnTheNextChange();
};

void TestFrameGate::nothingRunsWithoutARequest()
{
    auto clock = std::make_shared<SteppedClock>();
    int frames = 0;
    FrameGate gate([&frames] { ++frames; }, nullptr, clock, 5);
    clock->advance(50ms);
    QCOMPARE(frames, 0);
    QVERIFY(!gate.isPending());
    QCOMPARE(clock->pending(), 0);
}

void TestFrameGate::requestsBetweenFramesMakeOne()
{
    auto clock = std::make_shared<SteppedClock>();
    int frames = 0;
    FrameGate gate([&frames] { ++frames; }, nullptr, clock, 20);
    for (int index = 0; index < 100; ++index)
        gate.request();
    QVERIFY(gate.isPending());
    // Not inside the request: at the next turn of the loop.
    QCOMPARE(frames, 0);
    clock->advance(0ms);
    QCOMPARE(frames, 1);
    // Once run, the gate is idle again until the next request.
    QVERIFY(!gate.isPending());
    clock->advance(60ms);
    QCOMPARE(frames, 1);
    gate.request();
    gate.request();
    clock->advance(0ms);
    QCOMPARE(frames, 2);
    // Within the interval, the next frame waits for its end.
    clock->advance(5ms);
    gate.request();
    QCOMPARE(clock->untilNext(), 15);
    clock->advance(14ms);
    QCOMPARE(frames, 2);
    clock->advance(1ms);
    QCOMPARE(frames, 3);
    QCOMPARE(gate.frames(), 3);
}

// However many requests come while a frame is pending, it runs once, at its time, and the gate
// then waits for the next request.
void TestFrameGate::aPendingFrameRunsOnceAtItsTime()
{
    auto clock = std::make_shared<SteppedClock>();
    int frames = 0;
    FrameGate gate([&frames] { ++frames; }, nullptr, clock, 1000);
    gate.request();
    clock->advance(0ms);
    QCOMPARE(frames, 1);
    gate.request();
    clock->advance(400ms);
    gate.request();
    QCOMPARE(clock->untilNext(), 600);
    clock->advance(599ms);
    QCOMPARE(frames, 1);
    clock->advance(1ms);
    QCOMPARE(frames, 2);
    QVERIFY(!gate.isPending());
    QCOMPARE(clock->untilNext(), -1);
    clock->advance(2000ms);
    QCOMPARE(frames, 2);
}

// A frame the event loop ran late does not push the next one back: the next is due an interval
// after the last was due, so a stream of changes keeps the gate's rate.
void TestFrameGate::aLateFrameKeepsTheCadence()
{
    auto clock = std::make_shared<SteppedClock>();
    int frames = 0;
    FrameGate gate([&frames] { ++frames; }, nullptr, clock, 300);
    gate.request();
    // Due at once, but the loop is busy for a while first.
    clock->stall(40ms);
    clock->advance(0ms);
    QCOMPARE(frames, 1);
    gate.request();
    // Counted from when it ran it would be 300 ms away; from when it was due, 260.
    QCOMPARE(clock->untilNext(), 260);
    clock->advance(259ms);
    QCOMPARE(frames, 1);
    clock->advance(1ms);
    QCOMPARE(frames, 2);
    QCOMPARE(clock->untilNext(), -1);
}

// With a wait, a change within the interval is not drawn on a turn of its own when the interval
// ends: the first change after it draws both at once, and a lone change is drawn after the wait.
void TestFrameGate::aWaitingFrameRidesOnTheNextChange()
{
    auto clock = std::make_shared<SteppedClock>();
    int frames = 0;
    FrameGate gate([&frames] { ++frames; }, nullptr, clock, 200, 400);
    gate.request();
    clock->advance(0ms);
    QCOMPARE(frames, 1);

    // Within the interval: due after the interval and the wait (without the wait, 200 ms).
    gate.request();
    QCOMPARE(clock->untilNext(), 600);
    // More changes within the interval change nothing.
    gate.request();
    QCOMPARE(frames, 1);
    QVERIFY(gate.isPending());
    // The first change after the interval is drawn with the one waiting at the end of the turn
    // that brings it, not by the later timer.
    clock->advance(230ms);
    QCOMPARE(frames, 1);
    gate.request();
    QCOMPARE(frames, 1);
    QCOMPARE(clock->untilNext(), 0);
    clock->advance(0ms);
    QCOMPARE(frames, 2);
    QVERIFY(!gate.isPending());
    QCOMPARE(clock->pending(), 0);

    // A lone change within the interval is drawn after the wait, not before.
    gate.request();
    QVERIFY(gate.isPending());
    clock->advance(250ms);
    QCOMPARE(frames, 2);
    clock->advance(349ms);
    QCOMPARE(frames, 2);
    clock->advance(1ms);
    QCOMPARE(frames, 3);
    QCOMPARE(gate.frames(), 3);
}

NORVEX_TEST_MAIN(TestFrameGate)
#include "tst_framegate.moc"
