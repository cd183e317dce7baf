#include "connection/ControllerWatch.h"

#include "SteppedClock.h"

#include <QSignalSpy>
#include <QTest>

#include <grpcpp/client_context.h>
#include <grpcpp/support/status_code_enum.h>

#include <cmath>
#include <functional>

#include <optional>

using namespace Zelvorin;
using namespace std::chrono_literals;
using Zelvorin::Testing::SteppedClock;

namespace {

// The silence limit and the probe's wait worked out apart from the watch, in milliseconds, for the
// default limits: RFC 6298's smoothed round trip and mean deviation; a probe's answer may take the
// round trip and, on top, a resent chunk (a round trip and 400 ms) or four deviations, no more
// than a round trip past the resent chunk, and a check's tick (100 ms); the probe goes out half a
// round trip into the silence at the earliest; the limit is never below 1.5 s.
struct ExpectedSpan
{
    bool measured = false;
    double smoothed = 0;
    double deviation = 0;

    // An answer after `took`, counted as no more than the retransmission timer and the limit.
    void answered(double took) { sample(std::min({took, limit(), measured ? smoothed + 4 * deviation : took}), true); }
    // A keep-alive that ran out its 500 ms took at least that.
    void ranOut(double deadline)
    {
        if (!measured || deadline > smoothed)
            sample(deadline, false);
    }
    double answerWithin() const
    {
        return smoothed + std::min(std::max(smoothed + 400.0, 4 * deviation), 2 * smoothed + 400.0) + 100.0;
    }
    double limit() const { return std::max(1500.0, smoothed / 2 + answerWithin()); }
    double probeAfter() const { return limit() - answerWithin(); }

private:
    void sample(double took, bool spreadMayFall)
    {
        if (!measured) {
            measured = true;
            smoothed = took;
            deviation = took / 2;
            return;
        }
        const double next = 0.75 * deviation + 0.25 * std::abs(smoothed - took);
        deviation = spreadMayFall ? next : std::max(deviation, next);
        smoothed = 0.875 * smoothed + 0.125 * took;
    }
};

bool near(std::chrono::milliseconds figure, double expected)
{
    return std::abs(double(figure.count()) - expected) <= 1.0;
}

QString figures(const ControllerWatch& watch, const ExpectedSpan& expected)
{
    return QStringLiteral("limit %1 (expected %2), probe after %3 (expected %4), round trip %5 (expected %6)")
        .arg(watch.silenceLimit().count())
        .arg(expected.limit())
        .arg(watch.probeAfter().count())
        .arg(expected.probeAfter())
        .arg(watch.smoothedRoundTrip().count())
        .arg(expected.smoothed);
}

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
    bool marked;
};

enum class Exchange

{
    Answered,          // a call or a probe answered
    KeepAliveAnswered, // in time
    KeepAliveRanOut,   // its 500 ms
};

struct EstimateRow
{
    const char* tag;
    std::vector<std::pair<Exchange, int>> exchanges; // with the milliseconds it took, for answers
    std::chrono::milliseconds limit;                 // 0: as worked out only
    std::chrono::milliseconds probeAfter;
    std::chrono::milliseconds smoothedAtLeast;
};

std::vector<std::pair<Exchange, int>> repeated(int count, int took, Exchange kind = Exchange::Answered)
{
    return std::vector<std::pair<Exchange, int>>(std::size_t(count), {kind, took});
}

std::vector<std::pair<Exchange, int>> operator+(std::vector<std::pair<Exchange, int>> first,
                                                const std::vector<std::pair<Exchange, int>>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// A link between the client and a quiet controller, for the watch on a stepped clock.
struct LinkRow
{
    const char* tag;
    int oneWayMs;
    int slowsToMs; // each way from `slowsAtS` on; 0: never
    int slowsAtS;
    std::vector<int> holdsMs; // every `holdEvery`th exchange is held this much longer, in turn
    int holdEvery;
    bool probed;       // whether probes keep it from being marked
    int shownWithinMs; // a stall at the end is shown within this; 0: within the limit only
};

} // namespace

class TestControllerWatch : public QObject
{
    Q_OBJECT

private slots:
    // No sign of life for the silence limit while the streams run marks the controller; the check
    // runs every 100 ms.
    void silenceMarksAfterTheSpanOfTheLink()
    {
        // clang-format off
        const SilenceRow rows[] = {
            {"near link, streams open", {2ms, 3ms}, Expected::Streams, true},
            {"no round trip yet", {}, Expected::Streams, true},
            {"far link, 600 ms round trip", {650ms, 600ms, 900ms}, Expected::Streams, true},
            {"one slow answer widens the span", {30ms, 2000ms}, Expected::Streams, true},
            {"a command out", {3ms}, Expected::Call, true},
            {"the login out", {}, Expected::Login, true},
            {"nothing expected", {3ms}, Expected::Nothing, false},
            {"a command out alone", {3ms}, Expected::LoneCall, false},
        };
        // clang-format on
        for (const SilenceRow& row : rows) {
            const auto clock = std::make_shared<SteppedClock>();
            ControllerWatch watch({}, clock);
            ExpectedSpan expected;
            for (std::chrono::milliseconds trip : row.roundTrips) {
                watch.roundTrip(trip);
                expected.answered(double(trip.count()));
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
            if (!row.marked) {
                QVERIFY2(!watch.isNotAnswering(), row.tag);
                QCOMPARE(answering.count(), 0);
                continue;
            }
            // At the first check that finds the limit passed.
            const auto markedAfter = std::chrono::milliseconds(100 * std::lround(std::ceil(expected.limit() / 100.0)));
            QVERIFY2(silent == markedAfter, qPrintable(QStringLiteral("%1: marked after %2 ms, expected %3 ms")
                                                           .arg(QString::fromLatin1(row.tag))
                                                           .arg(silent.count())
                                                           .arg(markedAfter.count())));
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
        // Statuses every 1.7 s only (a quiet stream): within the limit of a 600 ms round trip.
        for (int tick = 0; tick < 600; ++tick) {
            clock->advance(100ms);
            if (tick % 17 == 16)
                watch.lifeSign();
            watch.checkSilence();
        }
        QCOMPARE(answering.count(), 0);
    }

    // The round trip the limit follows is RFC 6298's, from every answer; its spread, a resent
    // chunk and a check's tick are room enough for a probe's answer. A keep-alive that ran out
    // pulls the estimate up to its deadline, never down.
    void estimateFollowsTheLinkAsItIs()
    {
        const auto steady = repeated(40, 600);
        // clang-format off
        const EstimateRow rows[] = {
            {"no round trip yet", {}, 1500ms, 1000ms, 0ms},
            {"near link", repeated(20, 2), 1500ms, 0ms, 0ms},
            {"one round trip of 600 ms", repeated(1, 600), 2200ms, 300ms, 600ms},
            {"a steady 600 ms round trip", steady, 2000ms, 300ms, 600ms},
            {"a 600 ms link that held a chunk 1 s", steady + repeated(1, 1600), 0ms, 0ms, 0ms},
            {"a 600 ms link that held several chunks", steady + repeated(1, 1600) + repeated(2, 600) + repeated(1, 1200),
             0ms, 0ms, 0ms},
            {"a link slowed from 600 to 1000 ms", steady + repeated(3, 1000), 0ms, 0ms, 0ms},
            {"a link slowed from 600 to 1000 ms long ago", steady + repeated(80, 1000), 3000ms, 500ms, 1000ms},
            {"keep-alives run out over a 600 ms link", steady + repeated(10, 0, Exchange::KeepAliveRanOut), 2000ms,
             300ms, 600ms},
            {"keep-alives answered in time only when fast",
             repeated(1, 460, Exchange::KeepAliveAnswered) + [] {
                 std::vector<std::pair<Exchange, int>> pairs;
                 for (int i = 0; i < 30; ++i)
                     pairs = pairs + repeated(1, 0, Exchange::KeepAliveRanOut) + repeated(1, 460, Exchange::KeepAliveAnswered);
                 return pairs;
             }(), 0ms, 239ms, 475ms},
            {"a command the controller worked on for 9 s", repeated(20, 2) + repeated(1, 9000), 0ms, 0ms, 0ms},
        };
        // clang-format on
        for (const EstimateRow& row : rows) {
            const auto clock = std::make_shared<SteppedClock>();
            ControllerWatch watch({}, clock);
            ExpectedSpan expected;
            for (const auto& [kind, took] : row.exchanges) {
                switch (kind) {
                case Exchange::Answered:
                    watch.roundTrip(std::chrono::milliseconds(took));
                    expected.answered(took);
                    break;
                case Exchange::KeepAliveAnswered:
                    watch.keepAliveEnded(grpc::StatusCode::OK, std::chrono::milliseconds(took));
                    expected.answered(took);
                    break;
                case Exchange::KeepAliveRanOut:
                    watch.keepAliveEnded(grpc::StatusCode::DEADLINE_EXCEEDED, 500ms);
                    expected.ranOut(500);
                    break;
                }
                QVERIFY2(
                    near(watch.silenceLimit(), expected.limit()) && near(watch.probeAfter(), expected.probeAfter()),
                    qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(row.tag), figures(watch, expected))));
            }
            const QByteArray seen =
                qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(row.tag), figures(watch, expected)));
            QVERIFY2(near(watch.smoothedRoundTrip(), expected.smoothed), seen.constData());
            QVERIFY2(near(watch.roundTripDeviation(), expected.deviation), seen.constData());
            QVERIFY2(near(watch.roundTripEstimate(), expected.smoothed + 4 * expected.deviation), seen.constData());
            if (row.limit > 0ms)
                QVERIFY2(near(watch.silenceLimit(), double(row.limit.count())), seen.constData());
            if (row.probeAfter > 0ms)
                QVERIFY2(near(watch.probeAfter(), double(row.probeAfter.count())), seen.constData());
            QVERIFY2(watch.smoothedRoundTrip() >= row.smoothedAtLeast, seen.constData());
        }
        // A test's own figures.
        const auto clock = std::make_shared<SteppedClock>();
        ControllerWatch watch({}, clock);
        watch.roundTrip(600ms);
        CallLimits limits = watch.limits();
        limits.livenessFloor = 4s;
        watch.setLimits(limits);
        QCOMPARE(watch.silenceLimit(), 4000ms);
        QCOMPARE(watch.probeAfter(), 2100ms);
    }

    // A quiet controller (its streams send once every 5 s) over links as they are, on a stepped
    // clock: the keep-alive every second with its 500 ms, probes as the watch takes them, answered
    // a round trip later (and later still for a held chunk), or never once the controller stops
    // answering after a minute's work. While it answers it is never marked; stopped, it is shown
    // within the limit worked out apart from the watch from the same answers.
    void linkProfilesOverAQuietController()
    {
        // clang-format off
        const LinkRow rows[] = {
            {"near link", 1, 0, 0, {}, 0, false, 1500},
            {"200 ms each way: the keep-alive comes back in time", 200, 0, 0, {}, 0, false, 0},
            {"300 ms each way", 300, 0, 0, {}, 0, true, 3000},
            {"300 ms each way, a chunk held 0.2-1.0 s now and then", 300, 0, 0, {200, 1000, 600, 400, 800, 1000}, 7, true,
             0},
            {"a quiet link that slows from a 600 to a 1000 ms round trip", 300, 500, 20, {}, 0, true, 0},
            {"300 ms each way slowing to 500, holding chunks", 300, 500, 30, {1000, 300, 700}, 5, true, 0},
        };
        // clang-format on
        for (const LinkRow& row : rows) {
            const auto clock = std::make_shared<SteppedClock>();
            ControllerWatch watch({}, clock);
            ExpectedSpan expected;
            const auto start = clock->now();
            const auto at = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - start); };
            const std::chrono::milliseconds work = 60s;
            int exchanges = 0;
            std::size_t nextHold = 0;
            // When what is sent now is answered; what would come after the controller stopped never does.
            const auto answerIn = [&]() -> std::optional<std::chrono::milliseconds> {
                if (at() >= work)
                    return std::nullopt;
                const int oneWay =
                    row.slowsToMs > 0 && at() >= std::chrono::seconds(row.slowsAtS) ? row.slowsToMs : row.oneWayMs;
                int held = 0;
                if (row.holdEvery > 0 && ++exchanges % row.holdEvery == 0)
                    held = row.holdsMs[nextHold++ % row.holdsMs.size()];
                const std::chrono::milliseconds in(2 * oneWay + held);
                if (at() + in >= work)
                    return std::nullopt;
                return in;
            };
            struct Out
            {
                Clock::Time sent;
                std::optional<Clock::Time> answered;
                Clock::Time deadline;
            };
            std::vector<Out> probesOut;
            std::optional<Out> keepAlive;
            QSignalSpy answering(&watch, &ControllerWatch::answeringChanged);
            int probes = 0; // while it worked
            double shortestProbeAfter = expected.probeAfter();
            std::optional<std::chrono::milliseconds> shown;
            watch.expectLife(true);
            for (std::chrono::milliseconds now{0}; now < work + 10s && !shown; now += 10ms) {
                clock->advance(10ms);
                const Clock::Time time = clock->now();
                for (auto out = probesOut.begin(); out != probesOut.end();) {
                    if (out->answered && *out->answered <= time && *out->answered < out->deadline) {
                        watch.roundTrip(time - out->sent);
                        expected.answered(
                            double(std::chrono::duration_cast<std::chrono::milliseconds>(time - out->sent).count()));
                        watch.probeEnded();
                        watch.callEnded(grpc::StatusCode::OK);
                    } else if (out->deadline <= time) {
                        watch.probeEnded();
                        watch.callEnded(grpc::StatusCode::DEADLINE_EXCEEDED);
                        watch.checkSilence();
                    } else {
                        ++out;
                        continue;
                    }
                    out = probesOut.erase(out);
                }
                if (keepAlive && keepAlive->answered && *keepAlive->answered <= time) {
                    const auto took = time - keepAlive->sent;
                    watch.callEnded(grpc::StatusCode::OK);
                    watch.keepAliveEnded(grpc::StatusCode::OK, took);
                    expected.answered(double(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
                    keepAlive.reset();
                } else if (keepAlive && keepAlive->deadline <= time) {
                    if (!watch.isNotAnswering())
                        expected.ranOut(500);
                    watch.callEnded(grpc::StatusCode::DEADLINE_EXCEEDED);
                    watch.keepAliveEnded(grpc::StatusCode::DEADLINE_EXCEEDED, time - keepAlive->sent);
                    keepAlive.reset();
                }
                if (now % 5000ms == 4990ms && now < work)
                    watch.lifeSign();
                if (now % 1000ms == 0ms && !keepAlive) {
                    const auto in = answerIn();
                    keepAlive = Out{time, std::nullopt, time + 500ms};
                    if (in && *in < 500ms)
                        keepAlive->answered = time + *in;
                }
                if (now % 100ms == 0ms) {
                    watch.checkSilence();
                    if (watch.isNotAnswering() && now >= work)
                        shown = now - work;
                    if (watch.takeProbe()) {
                        if (now < work)
                            ++probes;
                        shortestProbeAfter = std::min(shortestProbeAfter, expected.probeAfter());
                        Out probe{time, std::nullopt, time + watch.silenceLimit()};
                        if (const auto in = answerIn())
                            probe.answered = time + *in;
                        probesOut.push_back(probe);
                    }
                }
                if (now == work - 10ms)
                    QVERIFY2(near(watch.silenceLimit(), expected.limit())
                                 && near(watch.probeAfter(), expected.probeAfter()),
                             qPrintable(
                                 QStringLiteral("%1: %2").arg(QString::fromLatin1(row.tag), figures(watch, expected))));
            }
            const QByteArray what = qPrintable(QStringLiteral("%1: %2 probes, %3 marks, shown after %4 ms; %5")
                                                   .arg(QString::fromLatin1(row.tag))
                                                   .arg(probes)
                                                   .arg(answering.count())
                                                   .arg(shown ? shown->count() : -1)
                                                   .arg(figures(watch, expected)));
            // Marked once, when it stopped.
            QVERIFY2(shown, what.constData());
            QVERIFY2(answering.count() == 1, what.constData());
            QVERIFY2(double(shown->count()) <= expected.limit() + 100.0, what.constData());
            if (row.shownWithinMs > 0)
                QVERIFY2(shown->count() <= row.shownWithinMs, what.constData());
            if (!row.probed) {
                // The keep-alive answered in time is life enough.
                QVERIFY2(probes == 0, what.constData());
                continue;
            }
            QVERIFY2(probes > 0, what.constData());
            QVERIFY2(double(probes) <= double(work.count()) / shortestProbeAfter + 1.0, what.constData());
        }
    }

    // Probes keep their own pace: none while nothing is expected or the keep-alive is answered in
    // time; otherwise one every `probeAfter` at most, whether the one before was answered, refused
    // or failed at once, and no more than `ProbesOut` out at once.
    void probesKeepTheirPace()
    {
        const auto clock = std::make_shared<SteppedClock>();
        ControllerWatch watch({}, clock);
        watch.roundTrip(600ms);
        const std::chrono::milliseconds after = watch.probeAfter();
        QCOMPARE(after, 300ms);
        // Probes are spaced as an answered one's round: the silence before it and a round trip.
        const int pace = int(after.count()) + 600;
        // Nothing expected: no probe, however long the silence.
        clock->advance(10s);
        QVERIFY(!watch.takeProbe());
        watch.expectLife(true);
        watch.keepAliveEnded(grpc::StatusCode::OK, 600ms);
        const auto checks = [&](std::chrono::milliseconds span, const std::function<void()>& onProbe) {
            int taken = 0;
            for (std::chrono::milliseconds gone{0}; gone < span; gone += 100ms) {
                clock->advance(100ms);
                if (watch.takeProbe()) {
                    ++taken;
                    onProbe();
                }
            }
            return taken;
        };
        // A keep-alive answered in time: no probe, even past the silence limit.
        QCOMPARE(checks(5s, [] {}), 0);
        // Once one runs out, the probes go on.
        watch.keepAliveEnded(grpc::StatusCode::DEADLINE_EXCEEDED, 500ms);
        QCOMPARE(watch.probeAfter(), after);
        QVERIFY(watch.takeProbe());
        watch.probeEnded();
        for (const int code : {grpc::StatusCode::UNAVAILABLE, grpc::StatusCode::RESOURCE_EXHAUSTED,
                               grpc::StatusCode::UNKNOWN, grpc::StatusCode::INTERNAL}) {
            // Each refused at once: the next still waits its turn.
            const int taken = checks(20s, [&] {
                watch.probeEnded();
                watch.callEnded(code);
            });
            QVERIFY2(taken <= 20000 / pace + 1, qPrintable(QString::number(taken)));
            QVERIFY2(taken >= 20000 / (pace + 100) - 1, qPrintable(QString::number(taken)));
        }
        // None returns: a few out at once at most.
        QCOMPARE(checks(20s, [] {}), ControllerWatch::ProbesOut);
        // Answered probes are signs of life; the next comes `probeAfter` after the answer.
        for (int i = 0; i < ControllerWatch::ProbesOut; ++i)
            watch.probeEnded();
        watch.lifeSign();
        QCOMPARE(checks(after - 100ms, [] {}), 0);
        QCOMPARE(checks(100ms, [] {}), 1);
    }

    // A transport that went is made again before anything can answer: the time without a
    // connection is not silence, as far as a handshake of four round trips may take and the
    // silence limit had left when it went, until the next sign of life. So a link lost in normal
    // work has its reconnection, and a stall that a lost link falls into is shown about as soon as
    // without it.
    void aLinkThatWentHasItsReconnection()
    {
        struct Row
        {
            const char* name;
            std::chrono::milliseconds roundTrip;
            std::chrono::milliseconds silentBefore;        // when the link went
            std::optional<std::chrono::milliseconds> down; // until it is back; none: never
        };
        const Row rows[] = {
            {"lost in normal work, back", 600ms, 500ms, 1500ms},
            {"lost in normal work, never back", 600ms, 500ms, std::nullopt},
            {"lost as it answered, back late", 600ms, 0ms, 6s},
            {"lost late in a silence, back", 600ms, 1800ms, 1500ms},
            {"lost late in a silence, never back", 600ms, 1800ms, std::nullopt},
            {"lost near the limit", 600ms, 2100ms, 1s},
            {"near link: a handshake is short", 20ms, 500ms, std::nullopt},
        };
        for (const Row& row : rows) {
            const auto clock = std::make_shared<SteppedClock>();
            ControllerWatch watch({}, clock);
            watch.roundTrip(row.roundTrip);
            watch.expectLife(true);
            watch.lifeSign();
            const std::chrono::milliseconds limit = watch.silenceLimit();
            const std::chrono::milliseconds handshake =
                ControllerWatch::HandshakeRoundTrips * watch.roundTripEstimate();
            clock->advance(row.silentBefore);
            watch.checkSilence();
            QVERIFY2(!watch.isNotAnswering(), row.name);
            watch.linkWent();
            QVERIFY(watch.isReconnecting());
            // The mark is put off by the time without a connection, no longer than what was left.
            const std::chrono::milliseconds left = limit - row.silentBefore;
            const std::chrono::milliseconds putOff = std::min({row.down.value_or(1h), left, handshake});
            const std::chrono::milliseconds expected = left + putOff;
            std::chrono::milliseconds gone{0};
            while (!watch.isNotAnswering() && gone < 30s) {
                clock->advance(100ms);
                gone += 100ms;
                if (row.down && gone == *row.down)
                    watch.linkBack();
                watch.checkSilence();
            }
            QVERIFY2(gone >= expected && gone <= expected + 100ms,
                     qPrintable(QStringLiteral("%1: marked %2 ms after it went, expected %3 ms")
                                    .arg(QLatin1String(row.name))
                                    .arg(gone.count())
                                    .arg(expected.count())));
            // Answered again: a later silence has the plain limit.
            watch.lifeSign();
            QVERIFY2(!watch.isNotAnswering() && !watch.isReconnecting(), row.name);
            std::chrono::milliseconds silent{0};
            while (!watch.isNotAnswering() && silent < 10s) {
                clock->advance(100ms);
                silent += 100ms;
                watch.checkSilence();
            }
            QVERIFY2(silent >= limit && silent <= limit + 100ms, row.name);
        }
    }

    // Over a link being made again nothing is asked, and the first probe on the new connection
    // goes at once; a call out while the link went or came back measured the handshake, so its
    // round trip is not taken.
    void aLinkMadeAgainIsAskedAfresh()
    {
        const auto clock = std::make_shared<SteppedClock>();
        ControllerWatch watch({}, clock);
        watch.roundTrip(600ms);
        watch.expectLife(true);
        watch.keepAliveEnded(grpc::StatusCode::DEADLINE_EXCEEDED, 500ms);
        watch.lifeSign();
        clock->advance(watch.probeAfter());
        QVERIFY(watch.takeProbe());
        watch.probeEnded();
        clock->advance(100ms);
        watch.linkWent();
        for (int i = 0; i < 20; ++i) {
            clock->advance(100ms);
            QVERIFY2(!watch.takeProbe(), "a probe over a link being made again");
        }
        const std::chrono::milliseconds smoothed = watch.smoothedRoundTrip();
        const std::chrono::milliseconds deviation = watch.roundTripDeviation();
        // Sent before it went, answered after.
        watch.roundTrip(2100ms);
        watch.linkBack();
        QVERIFY(watch.takeProbe());
        watch.probeEnded();
        clock->advance(100ms);
        // Out across the reconnection, and one that ran out across it.
        watch.roundTrip(1500ms);
        watch.keepAliveEnded(grpc::StatusCode::DEADLINE_EXCEEDED, 500ms);
        QCOMPARE(watch.smoothedRoundTrip(), smoothed);
        QCOMPARE(watch.roundTripDeviation(), deviation);
        // Sent on the new connection: taken.
        clock->advance(1s);
        watch.roundTrip(1000ms);
        QVERIFY2(watch.smoothedRoundTrip() > smoothed, qPrintable(QString::number(watch.smoothedRoundTrip().count())));
        // The same after a sign of life while it was being made again.
        const std::chrono::milliseconds before = watch.smoothedRoundTrip();
        watch.linkWent();
        clock->advance(1s);
        watch.lifeSign();
        QVERIFY(!watch.isReconnecting());
        watch.roundTrip(1500ms);
        QCOMPARE(watch.smoothedRoundTrip(), before);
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
        QCOMPARE(watch.callDeadline(gated.sentWhileMarked()), watch.silenceLimit());
        QCOMPARE(watch.silenceLimit(), 2200ms);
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
        // A keep-alive that runs out while marked says the controller is silent, not the link slow.
        const std::chrono::milliseconds nearLimit = [] {
            ControllerWatch nearWatch;
            nearWatch.roundTrip(2ms);
            nearWatch.markNotAnswering();
            for (int i = 0; i < 20; ++i)
                nearWatch.keepAliveEnded(grpc::StatusCode::DEADLINE_EXCEEDED, 500ms);
            return nearWatch.smoothedRoundTrip();
        }();
        QCOMPARE(nearLimit, 2ms);
        // With nothing expected any longer (the streams stopped, the login gone) the mark goes.
        QSignalSpy answering(&watch, &ControllerWatch::answeringChanged);
        watch.expectLife(false);
        QVERIFY(!watch.isNotAnswering());
        QCOMPARE(answering.count(), 1);
        QCOMPARE(answering.at(0).at(0).toBool(), true);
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
