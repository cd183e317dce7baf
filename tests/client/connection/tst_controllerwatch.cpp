#include "connection/ControllerWatch.h"

#include "SteppedClock.h"

#include <QSignalSpy>
#include <QTest>

#include <grpcpp/client_context.h>

#include <optional>

using namespace Zelvorin;
using namespace std::chrono_literals;
using Zelvorin::Testing::SteppedClock;

namespace {

// What the controller was expected to do while it stayed silent.
enum class Expected
{
    Nothing,  // not logged in, no call out
    Streams,  // logged in with the streams open
    Call,     // a command out, the streams open
    Login,    // the login out, the streams open
    LoneCall, // a command out, no streams: silence cannot tell a stall from a slow answer
};

struct SilenceRow
{
    const char* tag;
    std::vector<std::chrono::milliseconds> roundTrips; // measured before the silence
    Expected expected;
    std::chrono::milliseconds markedAfter; // 0: never marked
};

} // namespace

class TestControllerWatch : public QObject
{
    Q_OBJECT

private slots:
    // No sign of life for max(1.5 s, 3 x round trip) while the streams run marks the controller;
    // the check runs every 100 ms.
    void silenceMarksAfterTheSpanOfTheLink()
    {
        // clang-format off
        const SilenceRow rows[] = {
            {"near link, streams open", {2ms, 3ms}, Expected::Streams, 1500ms},
            {"no round trip yet", {}, Expected::Streams, 1500ms},
            {"far link, 600 ms round trip", {650ms, 600ms, 900ms}, Expected::Streams, 1800ms},
            {"one slow answer does not lift the floor", {30ms, 2000ms}, Expected::Streams, 1500ms},
            {"a command out", {3ms}, Expected::Call, 1500ms},
            {"the login out", {}, Expected::Login, 1500ms},
            {"nothing expected", {3ms}, Expected::Nothing, 0ms},
            {"a command out alone", {3ms}, Expected::LoneCall, 0ms},
        };
        // clang-format on
        for (const SilenceRow& row : rows) {
            const auto clock = std::make_shared<SteppedClock>();
            ControllerWatch watch({}, clock);
            for (std::chrono::milliseconds trip : row.roundTrips) {
                watch.roundTrip(trip);
                watch.lifeSign();
            }
            // A while without anything expected counts nothing.
            clock->advance(5s);
            watch.checkSilence();
            QVERIFY2(!watch.isNotAnswering(), row.tag);
            grpc::ClientContext context;
            std::optional<ControllerWatch::InFlight> flight;
            if (row.expected != Expected::Nothing && row.expected != Expected::LoneCall)
                watch.expectLife(true);
            if (row.expected == Expected::Call || row.expected == Expected::Login || row.expected == Expected::LoneCall)
                flight.emplace(watch, &context, row.expected != Expected::Login);
            QSignalSpy answering(&watch, &ControllerWatch::answeringChanged);
            std::chrono::milliseconds silent{0};
            while (!watch.isNotAnswering() && silent < 10s) {
                clock->advance(100ms);
                silent += 100ms;
                watch.checkSilence();
            }
            if (row.markedAfter == 0ms) {
                QVERIFY2(!watch.isNotAnswering(), row.tag);
                QCOMPARE(answering.count(), 0);
                continue;
            }
            QVERIFY2(silent == row.markedAfter, qPrintable(QStringLiteral("%1: marked after %2 ms")
                                                               .arg(QString::fromLatin1(row.tag))
                                                               .arg(silent.count())));
            QCOMPARE(answering.count(), 1);
            QCOMPARE(answering.at(0).at(0).toBool(), false);
            // The command out was ended by the mark; the login goes on to its own deadline.
            if (flight)
                QCOMPARE(flight->cut(), row.expected == Expected::Call ? ControllerWatch::InFlight::Cut::NotAnswering
                                                                       : ControllerWatch::InFlight::Cut::None);
            // The first sign of life lifts it, once.
            watch.lifeSign();
            watch.lifeSign();
            QVERIFY2(!watch.isNotAnswering(), row.tag);
            QCOMPARE(answering.count(), 2);
            QCOMPARE(answering.at(1).at(0).toBool(), true);
        }
    }

    // Signs of life that come often enough keep a far link from being marked, however long.
    void steadySignsOfLifeNeverMark()
    {
        const auto clock = std::make_shared<SteppedClock>();
        ControllerWatch watch({}, clock);
        watch.roundTrip(600ms);
        watch.expectLife(true);
        QSignalSpy answering(&watch, &ControllerWatch::answeringChanged);
        // Statuses every 1.7 s only (a quiet stream): within the 1.8 s of a 600 ms round trip.
        for (int tick = 0; tick < 600; ++tick) {
            clock->advance(100ms);
            if (tick % 17 == 16)
                watch.lifeSign();
            watch.checkSilence();
        }
        QCOMPARE(answering.count(), 0);
    }

    // The round trip is the lowest of the recent exchanges; old ones are forgotten once newer ones
    // came, so the span follows a link that became slower, and stays while nothing new is measured.
    void roundTripFollowsTheRecentExchanges()
    {
        const auto clock = std::make_shared<SteppedClock>();
        ControllerWatch watch({}, clock);
        QCOMPARE(watch.roundTripEstimate(), 0ms);
        QCOMPARE(watch.silenceLimit(), 1500ms);
        watch.roundTrip(700ms);
        watch.roundTrip(610ms);
        watch.roundTrip(1500ms);
        QCOMPARE(watch.roundTripEstimate(), 610ms);
        QCOMPARE(watch.silenceLimit(), 1830ms);
        clock->advance(20s);
        watch.roundTrip(900ms);
        clock->advance(15s);
        QCOMPARE(watch.roundTripEstimate(), 610ms);
        watch.roundTrip(950ms);
        QCOMPARE(watch.roundTripEstimate(), 900ms);
        clock->advance(120s);
        QCOMPARE(watch.roundTripEstimate(), 900ms);
        QCOMPARE(watch.silenceLimit(), 2700ms);
        // A test's own figures.
        CallLimits limits = watch.limits();
        limits.livenessFloor = 200ms;
        limits.livenessFactor = 2;
        watch.setLimits(limits);
        QCOMPARE(watch.silenceLimit(), 1800ms);
    }

    // A call made while the controller is marked still goes out, with the silence limit as its
    // deadline, and is not ended by the mark it was sent under; a call out when a stall is found is.
    void callsWhileMarkedGoOut()
    {
        const auto clock = std::make_shared<SteppedClock>();
        ControllerWatch watch({}, clock);
        watch.roundTrip(600ms);
        QCOMPARE(watch.callDeadline(false), watch.limits().unaryDeadline);
        grpc::ClientContext before;
        const ControllerWatch::InFlight outBefore(watch, &before, true);
        QVERIFY(!outBefore.sentWhileMarked());
        watch.markNotAnswering();
        QCOMPARE(outBefore.cut(), ControllerWatch::InFlight::Cut::NotAnswering);
        grpc::ClientContext command;
        const ControllerWatch::InFlight gated(watch, &command, true);
        QVERIFY(gated.sentWhileMarked());
        QCOMPARE(gated.cut(), ControllerWatch::InFlight::Cut::None);
        QCOMPARE(watch.callDeadline(gated.sentWhileMarked()), 1800ms);
        // Marked again (a probe ran out meanwhile): what went out under the mark goes on.
        watch.markNotAnswering();
        QCOMPARE(gated.cut(), ControllerWatch::InFlight::Cut::None);
        // A new stall after a sign of life ends what went out before it.
        watch.lifeSign();
        grpc::ClientContext next;
        const ControllerWatch::InFlight outNext(watch, &next, true);
        watch.markNotAnswering();
        QCOMPARE(outNext.cut(), ControllerWatch::InFlight::Cut::NotAnswering);
        grpc::ClientContext login;
        const ControllerWatch::InFlight ungated(watch, &login, false);
        QCOMPARE(ungated.cut(), ControllerWatch::InFlight::Cut::None);
        // With nothing expected any longer (the streams stopped, the login gone) the mark goes.
        QSignalSpy answering(&watch, &ControllerWatch::answeringChanged);
        watch.expectLife(false);
        QVERIFY(!watch.isNotAnswering());
        QCOMPARE(answering.count(), 1);
        QCOMPARE(answering.at(0).at(0).toBool(), true);
    }

    // A controller that streams once every 5 s over a 600 ms round trip: probes fill its
    // silence, so it is never marked while it answers them; stalled, it is marked after the
    // silence limit while probes go on asking, a few at most out at once.
    void probesFillTheSilenceOfAQuietController()
    {
        const auto clock = std::make_shared<SteppedClock>();
        ControllerWatch watch({}, clock);
        watch.roundTrip(600ms);
        QCOMPARE(watch.probeAfter(), 900ms);
        // Nothing expected: no probe, however long the silence.
        clock->advance(10s);
        QVERIFY(!watch.takeProbe());
        watch.expectLife(true);
        QSignalSpy answering(&watch, &ControllerWatch::answeringChanged);
        std::vector<std::chrono::milliseconds> out; // each probe's age
        int probes = 0;
        const auto tick = [&](bool answers) {
            clock->advance(100ms);
            for (auto& age : out)
                age += 100ms;
            // A probe is answered a round trip after it went, or runs out at the silence limit.
            const auto limit = watch.silenceLimit();
            for (auto age = out.begin(); age != out.end();) {
                if ((answers && *age >= 600ms) || *age >= limit) {
                    if (answers)
                        watch.lifeSign();
                    watch.probeEnded();
                    age = out.erase(age);
                } else {
                    ++age;
                }
            }
            watch.checkSilence();
            if (watch.takeProbe()) {
                out.push_back(0ms);
                ++probes;
            }
            QVERIFY(int(out.size()) <= ControllerWatch::ProbesOut);
        };
        for (int step = 0; step < 600; ++step) {
            // The controller's own stream, once every 5 s.
            if (step % 50 == 49)
                watch.lifeSign();
            tick(true);
        }
        QCOMPARE(answering.count(), 0);
        QVERIFY2(probes >= 30 && probes <= 60, qPrintable(QString::number(probes)));
        // Stalled: marked once the silence limit passed with nothing answered.
        watch.lifeSign();
        std::chrono::milliseconds silent{0};
        while (!watch.isNotAnswering() && silent < 10s) {
            tick(false);
            silent += 100ms;
        }
        QCOMPARE(silent, 1800ms);
        QCOMPARE(answering.count(), 1);
        // Marked, the probes go on, one every 900 ms, so one is near when the controller answers.
        probes = 0;
        for (int step = 0; step < 90; ++step)
            tick(false);
        QCOMPARE(probes, 10);
    }

    // An ended watch cuts every call on it, tells nothing more and marks nothing more.
    void endedWatchIsSilent()
    {
        const auto clock = std::make_shared<SteppedClock>();
        ControllerWatch watch({}, clock);
        grpc::ClientContext before;
        const ControllerWatch::InFlight out(watch, &before, false);
        watch.markNotAnswering();
        QSignalSpy answering(&watch, &ControllerWatch::answeringChanged);
        QSignalSpy expired(&watch, &ControllerWatch::loginExpired);
        watch.end();
        QVERIFY(watch.isEnded());
        QCOMPARE(out.cut(), ControllerWatch::InFlight::Cut::Ended);
        grpc::ClientContext after;
        const ControllerWatch::InFlight late(watch, &after, false);
        QCOMPARE(late.cut(), ControllerWatch::InFlight::Cut::Ended);
        watch.expectLife(true);
        clock->advance(10s);
        watch.checkSilence();
        watch.markNotAnswering();
        watch.lifeSign();
        watch.reportUnauthenticated();
        QVERIFY(!watch.isNotAnswering());
        QCOMPARE(answering.count(), 0);
        QCOMPARE(expired.count(), 0);
    }
};

NORVEX_GUILESS_TEST_MAIN(TestControllerWatch)
#include "tst_controllerwatch.moc"
