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

bool near(std::chrono::milliseconds figure, double expected)
{
    return std::abs(double(figure.count()) - expected) <= 1.0;
}

QString figures(const ControllerWatch& watch)
{
    return QStringLiteral("limit %1, probe after %2, round trip %3, deviation %4")
        .arg(watch.silenceLimit().count())
        .arg(watch.probeAfter().count())
        .arg(watch.smoothedRoundTrip().count())
        .arg(watch.roundTripDeviation().count());
}

// A clock that runs a sign of life (or anything) as it is next read, as a completion-queue
// thread's answer may come between two reads of a check.
class HookedClock final : public Clock
{
public:
    Time now() const override
    {
        if (hook) {
            const std::function<void()> run = std::move(hook);
            hook = nullptr;
            run();
        }
        return stepped->now();
    }
    std::unique_ptr<Timer> timer(std::function<void()> action) override { return stepped->timer(std::move(action)); }
    void callAt(Time at, QObject* context, std::function<void()> action) override
    {
        stepped->callAt(at, context, std::move(action));
    }

    const std::shared_ptr<SteppedClock> stepped = std::make_shared<SteppedClock>();
    mutable std::function<void()> hook;
};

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
    std::chrono::milliseconds limit;       // worked out by hand, see the table
    std::chrono::milliseconds markedAfter; // the first 100 ms check at or past it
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
    // Worked out by hand (see the table), each to within a millisecond.
    std::chrono::milliseconds limit;
    std::chrono::milliseconds probeAfter;
    double smoothed;
    double deviation;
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
    // The silence limit at the end of the work, by hand (see the table), and the probes in it.
    int limitAtLeastMs;
    int limitAtMostMs;
    int probesAtMost;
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
        // The figures by hand, as RFC 6298's own examples: the first round trip R gives SRTT = R,
        // RTTVAR = R/2; each later one RTTVAR = 3/4 RTTVAR + 1/4 |SRTT - R|, then SRTT = 7/8 SRTT +
        // 1/8 R, a round trip counted as no more than SRTT + 4 RTTVAR. A probe's answer may take
        // SRTT + max(SRTT + 400, 4 RTTVAR), capped at 2 SRTT + 400, + 100; the limit is that and
        // SRTT/2, at least 1500.
        // - 2, 3: SRTT 2, RTTVAR 1, then 2.125, 1: far below the floor, 1500.
        // - 650, 600, 900: 650/325; 643.75/256.25; 900 is within the timer (1668.75): RTTVAR
        //   256.25, SRTT 675.78. 4 RTTVAR = 1025 < SRTT + 400 = 1075.78, so 675.78 + 1075.78 + 100
        //   + 337.89 = 2189.45.
        // - 30, 2000: 30/15; 2000 counts as the timer, 90: RTTVAR 26.25, SRTT 37.5: the floor.
        // clang-format off
        const SilenceRow rows[] = {
            {"near link, streams open", {2ms, 3ms}, Expected::Streams, true, 1500ms, 1500ms},
            {"no round trip yet", {}, Expected::Streams, true, 1500ms, 1500ms},
            {"far link, 600 ms round trip", {650ms, 600ms, 900ms}, Expected::Streams, true, 2190ms, 2200ms},
            {"one slow answer counts as the timer", {30ms, 2000ms}, Expected::Streams, true, 1500ms, 1500ms},
            {"a command out", {3ms}, Expected::Call, true, 1500ms, 1500ms},
            {"the login out", {}, Expected::Login, true, 1500ms, 1500ms},
            {"nothing expected", {3ms}, Expected::Nothing, false, 1500ms, 0ms},
            {"a command out alone", {3ms}, Expected::LoneCall, false, 1500ms, 0ms},
        };
        // clang-format on
        for (const SilenceRow& row : rows) {
            const auto clock = std::make_shared<SteppedClock>();
            ControllerWatch watch({}, clock);
            for (std::chrono::milliseconds trip : row.roundTrips) {
                watch.roundTrip(trip);
                watch.lifeSign();
            }
            QVERIFY2(near(watch.silenceLimit(), double(row.limit.count())),
                     qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(row.tag), figures(watch))));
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
            const std::chrono::milliseconds markedAfter = row.markedAfter;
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
        // The figures by hand, as RFC 6298's own examples (the rules above the silence table; a
        // keep-alive that ran out is a round trip of 500 where that is above SRTT, RTTVAR only
        // rising). probeAfter is the limit less the answer's time, SRTT + max(SRTT + 400,
        // 4 RTTVAR) + 100.
        // - None: the floor 1500, the answer 0 + 400 + 100: probe after 1000.
        // - Near, R = 2 twenty times: SRTT 2, RTTVAR 1 falling by 3/4 a time (0.004): 1500, and
        //   1500 - (2 + 402 + 100) = 996.
        // - One 600: 600/300: 4 RTTVAR = 1200 between 1000 and 1600: 600 + 1200 + 100 + 300 = 2200,
        //   probe after 300.
        // - 600 forty times: RTTVAR 300 * 0.75^39 = 0.004: 600 + 1000 + 100 + 300 = 2000, 300.
        // - The same, then 1600 or 1200: each counts as the timer, SRTT + 4 RTTVAR = 600.02: nothing
        //   moves. Three of 1000: the same; each raises RTTVAR 1.75 times (to 0.02) only.
        // - The same, then eighty of 1000: RTTVAR grows 1.75 times a round trip from 0.004 until the
        //   timer passes 1000 (some 18), then SRTT goes to 1000 and RTTVAR back to 0 (7/8^62 of the
        //   400 left, 0.1; RTTVAR 0.17): 1000 + 1400 + 100 + 500 = 3000, 500.
        // - Keep-alives that ran out over 600: 500 is below SRTT and counts nothing: 2000, 300.
        // - Answered in 460, then thirty times out and 460: each pair comes to SRTT 478.67 after an
        //   answer (S = 7/8 (7/8 S + 62.5) + 57.5), off by 21.33 both ways, so RTTVAR 21.33:
        //   478.67 + 878.67 + 100 + 239.33 = 1696.67, probe after 239.
        // - Near, then an answer after 9 s: it counts as the timer, 2.02: 1500, 996.
        // clang-format off
        const EstimateRow rows[] = {
            {"no round trip yet", {}, 1500ms, 1000ms, 0, 0},
            {"near link", repeated(20, 2), 1500ms, 996ms, 2, 0},
            {"one round trip of 600 ms", repeated(1, 600), 2200ms, 300ms, 600, 300},
            {"a steady 600 ms round trip", steady, 2000ms, 300ms, 600, 0},
            {"a 600 ms link that held a chunk 1 s", steady + repeated(1, 1600), 2000ms, 300ms, 600, 0},
            {"a 600 ms link that held several chunks", steady + repeated(1, 1600) + repeated(2, 600) + repeated(1, 1200),
             2000ms, 300ms, 600, 0},
            {"a link slowed from 600 to 1000 ms", steady + repeated(3, 1000), 2000ms, 300ms, 600, 0},
            {"a link slowed from 600 to 1000 ms long ago", steady + repeated(80, 1000), 3000ms, 500ms, 1000, 0},
            {"keep-alives run out over a 600 ms link", steady + repeated(10, 0, Exchange::KeepAliveRanOut), 2000ms,
             300ms, 600, 0},
            {"keep-alives answered in time only when fast",
             repeated(1, 460, Exchange::KeepAliveAnswered) + [] {
                 std::vector<std::pair<Exchange, int>> pairs;
                 for (int i = 0; i < 30; ++i)
                     pairs = pairs + repeated(1, 0, Exchange::KeepAliveRanOut) + repeated(1, 460, Exchange::KeepAliveAnswered);
                 return pairs;
             }(), 1697ms, 239ms, 478.67, 21.33},
            {"a command the controller worked on for 9 s", repeated(20, 2) + repeated(1, 9000), 1500ms, 996ms, 2, 0},
        };
        // clang-format on
        for (const EstimateRow& row : rows) {
            const auto clock = std::make_shared<SteppedClock>();
            ControllerWatch watch({}, clock);
            for (const auto& [kind, took] : row.exchanges) {
                switch (kind) {
                case Exchange::Answered:
                    watch.roundTrip(std::chrono::milliseconds(took));
                    break;
                case Exchange::KeepAliveAnswered:
                    watch.keepAliveEnded(grpc::StatusCode::OK, std::chrono::milliseconds(took));
                    break;
                case Exchange::KeepAliveRanOut:
                    watch.keepAliveEnded(grpc::StatusCode::DEADLINE_EXCEEDED, 500ms);
                    break;
                }
            }
            const QByteArray seen = qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(row.tag), figures(watch)));
            // The watch gives milliseconds rounded up, its probe's wait rounded down.
            QVERIFY2(near(watch.silenceLimit(), double(row.limit.count())), seen.constData());
            QVERIFY2(near(watch.probeAfter(), double(row.probeAfter.count())), seen.constData());
            QVERIFY2(near(watch.smoothedRoundTrip(), std::ceil(row.smoothed)), seen.constData());
            QVERIFY2(near(watch.roundTripDeviation(), std::ceil(row.deviation)), seen.constData());
            QVERIFY2(near(watch.roundTripEstimate(), std::ceil(row.smoothed + 4 * row.deviation)), seen.constData());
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
        // By hand (the rules above the silence table): a steady round trip R leaves SRTT R and
        // RTTVAR near 0, so a limit of R/2 + R + max(R + 400, 0) + 100 where that is above 1500:
        // 1500 at 2 ms and at 400 ms, 2000 at 600 ms. A link that holds chunks or slows keeps some
        // deviation, at most what lifts the answer's time to 2 SRTT + 400: the limit lies between
        // 2.5 SRTT + 500 and 3.5 SRTT + 500, for SRTT between the round trip it had and the one it
        // came to (one that slows is not yet followed all the way: 2000 to 4000). Every answer
        // is a round trip of 600 ms at least, so the probes, one every probeAfter (SRTT/2 at least,
        // 300) and SRTT at most, are 900 ms apart at least: 60 s / 900 ms + 1 = 67.
        // clang-format off
        const LinkRow rows[] = {
            {"near link", 1, 0, 0, {}, 0, false, 1500, 1500, 1500, 0},
            {"200 ms each way: the keep-alive comes back in time", 200, 0, 0, {}, 0, false, 0, 1500, 1500, 0},
            {"300 ms each way", 300, 0, 0, {}, 0, true, 3000, 2000, 2000, 67},
            {"300 ms each way, a chunk held 0.2-1.0 s now and then", 300, 0, 0, {200, 1000, 600, 400, 800, 1000}, 7, true,
             0, 2000, 2600, 67},
            {"a quiet link that slows from a 600 to a 1000 ms round trip", 300, 500, 20, {}, 0, true, 0, 2000, 4000, 67},
            {"300 ms each way slowing to 500, holding chunks", 300, 500, 30, {1000, 300, 700}, 5, true, 0, 2000, 4000,
             67},
        };
        // clang-format on
        for (const LinkRow& row : rows) {
            const auto clock = std::make_shared<SteppedClock>();
            ControllerWatch watch({}, clock);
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
            std::optional<std::chrono::milliseconds> limitAtWork;
            std::optional<std::chrono::milliseconds> shown;
            watch.expectLife(true);
            for (std::chrono::milliseconds now{0}; now < work + 10s && !shown; now += 10ms) {
                clock->advance(10ms);
                const Clock::Time time = clock->now();
                for (auto out = probesOut.begin(); out != probesOut.end();) {
                    if (out->answered && *out->answered <= time && *out->answered < out->deadline) {
                        watch.roundTrip(time - out->sent);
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
                    keepAlive.reset();
                } else if (keepAlive && keepAlive->deadline <= time) {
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
                        Out probe{time, std::nullopt, time + watch.silenceLimit()};
                        if (const auto in = answerIn())
                            probe.answered = time + *in;
                        probesOut.push_back(probe);
                    }
                }
                if (now == work - 10ms)
                    limitAtWork = watch.silenceLimit();
            }
            const QByteArray what = qPrintable(QStringLiteral("%1: %2 probes, %3 marks, shown after %4 ms; %5")
                                                   .arg(QString::fromLatin1(row.tag))
                                                   .arg(probes)
                                                   .arg(answering.count())
                                                   .arg(shown ? shown->count() : -1)
                                                   .arg(figures(watch)));
            // Marked once, when it stopped.
            QVERIFY2(shown, what.constData());
            QVERIFY2(answering.count() == 1, what.constData());
            QVERIFY2(limitAtWork && limitAtWork->count() >= row.limitAtLeastMs - 1
                         && limitAtWork->count() <= row.limitAtMostMs + 1,
                     what.constData());
            // At the first check past the limit.
            QVERIFY2(shown->count() <= limitAtWork->count() + 100, what.constData());
            if (row.shownWithinMs > 0)
                QVERIFY2(shown->count() <= row.shownWithinMs, what.constData());
            if (!row.probed) {
                // The keep-alive answered in time is life enough.
                QVERIFY2(probes == 0, what.constData());
                continue;
            }
            QVERIFY2(probes > 0, what.constData());
            QVERIFY2(probes <= row.probesAtMost, what.constData());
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
    // silence limit had left when the silence's first transport went, shared by every
    // reconnection until the next sign of life. So a link lost in normal work has its
    // reconnection, and a stall is shown within the limit and that room however often its link
    // goes.
    void aSilenceIsExcusedOnce()
    {
        // Each row's mark by hand, in ms since the last sign of life. One round trip of 600 ms:
        // SRTT 600, RTTVAR 300, a limit of 2200 and a handshake's room of 4 (600 + 4 * 300) = 7200;
        // at 20 ms: 20/10, a limit of 1500 and 4 * 60 = 240. The room is 2200 less the silence when
        // the first transport went (at most 7200); time down counts up to it, and the mark comes at
        // the first check (every 100 ms, after the link's events) where the silence less it reaches
        // the limit.
        // - Went at 500, back 1500 later: room 1700, 1500 of it used: 2200 + 1500 = 3700.
        // - Went at 500, never back: 2200 + 1700 = 3900.
        // - Went as it answered, back 6 s later: room 2200: 4400.
        // - Went at 1800, back or not: room 400: 2600. Went at 2100: room 100: 2300.
        // - Near, went at 500: room 240: 1740, the check at 1800.
        // - Going every 0.7 s from 700, back 400 later: room 1500, used by 3100 (four times down,
        //   the last in part): 2200 + 1500 = 3700, after 5 reconnections.
        // - Down 600 of every 700: the room is used by 2400, the mark at 3700.
        // - Going every 0.7 s from 700 and down 600 until the room is used (2400), back at 2700, the
        //   controller answering then and its transport lost at once for good: a room of 2200 from
        //   2700: 2700 + 4400 = 7100.
        enum What
        {
            Went,
            Back,
            Sign,
        };
        struct Event
        {
            int atMs;
            What what;
        };
        const auto flapping = [](int fromMs, int everyMs, int downMs, int untilMs) {
            std::vector<Event> events;
            for (int at = fromMs; at < untilMs; at += everyMs) {
                events.push_back({at, Went});
                events.push_back({at + downMs, Back});
            }
            return events;
        };
        const auto then = [](std::vector<Event> first, const std::vector<Event>& more) {
            first.insert(first.end(), more.begin(), more.end());
            return first;
        };
        struct Row
        {
            const char* name;
            std::chrono::milliseconds roundTrip;
            std::vector<Event> events;
            int markedAtMs;
            int reconnections; // transports that went before the mark
        };
        // clang-format off
        const Row rows[] = {
            {"lost in normal work, back", 600ms, {{500, Went}, {2000, Back}}, 3700, 1},
            {"lost in normal work, never back", 600ms, {{500, Went}}, 3900, 1},
            {"lost as it answered, back late", 600ms, {{0, Went}, {6000, Back}}, 4400, 1},
            {"lost late in a silence, back", 600ms, {{1800, Went}, {3300, Back}}, 2600, 1},
            {"lost late in a silence, never back", 600ms, {{1800, Went}}, 2600, 1},
            {"lost near the limit", 600ms, {{2100, Went}, {3100, Back}}, 2300, 1},
            {"near link: a handshake is short", 20ms, {{500, Went}}, 1800, 1},
            {"going every 0.7 s while the controller is silent", 600ms, flapping(700, 700, 400, 30000), 3700, 5},
            {"down most of each 0.7 s", 600ms, flapping(700, 700, 600, 30000), 3700, 5},
            {"lost as the controller answers, after a silence's room was used", 600ms,
             then(flapping(700, 700, 600, 2700), {{2700, Sign}, {2700, Went}}), 7100, 4},
        };
        // clang-format on
        for (const Row& row : rows) {
            const auto clock = std::make_shared<SteppedClock>();
            ControllerWatch watch({}, clock);
            watch.roundTrip(row.roundTrip);
            watch.expectLife(true);
            watch.lifeSign();
            const std::chrono::milliseconds limit = row.roundTrip == 600ms ? 2200ms : 1500ms;
            QCOMPARE(watch.silenceLimit(), limit);
            int at = 0;
            int reconnections = 0;
            while (!watch.isNotAnswering() && at <= 30000) {
                for (const Event& event : row.events) {
                    if (event.atMs != at)
                        continue;
                    switch (event.what) {
                    case Went:
                        reconnections += watch.isReconnecting() ? 0 : 1;
                        watch.linkWent();
                        break;
                    case Back:
                        watch.linkBack();
                        break;
                    case Sign:
                        watch.lifeSign();
                        break;
                    }
                }
                watch.checkSilence();
                if (!watch.isNotAnswering()) {
                    clock->advance(100ms);
                    at += 100;
                }
            }
            QVERIFY2(at == row.markedAtMs && reconnections == row.reconnections,
                     qPrintable(QStringLiteral("%1: marked at %2 ms after %3 reconnections, expected %4 ms after %5")
                                    .arg(QLatin1String(row.name))
                                    .arg(at)
                                    .arg(reconnections)
                                    .arg(row.markedAtMs)
                                    .arg(row.reconnections)));
            // Answered again: a later silence has the plain limit.
            watch.lifeSign();
            QVERIFY2(!watch.isNotAnswering() && !watch.isReconnecting(), row.name);
            std::chrono::milliseconds silent{0};
            while (!watch.isNotAnswering() && silent < 10s) {
                clock->advance(100ms);
                silent += 100ms;
                watch.checkSilence();
            }
            QVERIFY2(silent == limit, row.name);
        }
    }

    // A sign of life that comes as a check reads the silence (from a completion-queue thread)
    // never leaves a mark: the check sees the silence before it or after it, never its last sign
    // before it and its excuse after.
    void aSignOfLifeDuringACheckNeverMarks()
    {
        struct Row
        {
            const char* name;
            std::optional<int> wentAtMs;
            std::optional<int> backAtMs;
            int checkAtMs;
            bool markedWithoutTheSign;
        };
        // A round trip of 600 ms: a limit of 2200 (the rows above).
        const Row rows[] = {
            {"at the limit", std::nullopt, std::nullopt, 2200, true},
            {"the time down excused", 500, 2000, 2300, false},
            {"while the link is made again", 500, std::nullopt, 2300, false},
        };
        for (const Row& row : rows) {
            for (const bool signed_ : {false, true}) {
                const auto clock = std::make_shared<HookedClock>();
                ControllerWatch watch({}, clock);
                watch.roundTrip(600ms);
                watch.expectLife(true);
                watch.lifeSign();
                for (int at = 0; at < row.checkAtMs; at += 100) {
                    if (row.wentAtMs && at == *row.wentAtMs)
                        watch.linkWent();
                    if (row.backAtMs && at == *row.backAtMs)
                        watch.linkBack();
                    watch.checkSilence();
                    clock->stepped->advance(100ms);
                }
                QVERIFY2(!watch.isNotAnswering(), row.name);
                if (row.backAtMs && row.checkAtMs == *row.backAtMs)
                    watch.linkBack();
                QSignalSpy answering(&watch, &ControllerWatch::answeringChanged);
                if (signed_)
                    clock->hook = [&watch] { watch.lifeSign(); };
                watch.checkSilence();
                QVERIFY2(!clock->hook, row.name);
                const bool marked = signed_ ? false : row.markedWithoutTheSign;
                QVERIFY2(watch.isNotAnswering() == marked,
                         qPrintable(QStringLiteral("%1%2").arg(QLatin1String(row.name),
                                                               signed_ ? QStringLiteral(", a sign during the check")
                                                                       : QString())));
                QCOMPARE(answering.count(), marked ? 1 : 0);
                if (!signed_)
                    continue;
                // The silence starts at the sign.
                clock->stepped->advance(2100ms);
                watch.checkSilence();
                QVERIFY2(!watch.isNotAnswering(), row.name);
                clock->stepped->advance(100ms);
                watch.checkSilence();
                QVERIFY2(watch.isNotAnswering(), row.name);
            }
        }
    }

    // Probes are as far apart as the docs give: `probeAfter` and a smoothed round trip, as the
    // answers left them, in a stall as out of one and across reconnections: about 1 s near, 0.9 s
    // at a 600 ms round trip.
    void probesAreSpacedAsTheAnswersLeftThem()
    {
        struct Row
        {
            const char* name;
            int roundTripMs;
            bool stalled;
            bool streams;  // a status every 100 ms while it answers
            bool flapping; // the link goes every 0.7 s for 0.4 s
            int gapMs;     // between two probes, every one; with a flapping link, at least
        };
        // By hand: near, SRTT 2 and RTTVAR near 0: probe after 1500 - (2 + 402 + 100) = 996, and
        // 996 + 2 = 998, so the check 1000 after the last probe's. The two keep-alives that run out
        // before the mark (the last status comes as one is sent) would make it 836 + 65, then
        // 646 + 119 = 765: 800. At 600: probe after 300 (the limit 2000), 300 + 600 = 900;
        // answered, the next goes 300 after the answer, 600 after it went.
        const Row rows[] = {
            {"near link, the controller stalled", 2, true, true, false, 1000},
            {"600 ms round trip, answered", 600, false, false, false, 900},
            {"600 ms round trip, the controller stalled", 600, true, false, false, 900},
            {"600 ms round trip, stalled, the link going every 0.7 s", 600, true, false, true, 900},
        };
        for (const Row& row : rows) {
            const auto clock = std::make_shared<SteppedClock>();
            ControllerWatch watch({}, clock);
            const std::chrono::milliseconds roundTrip(row.roundTripMs);
            struct Out
            {
                std::chrono::milliseconds sent;
                bool probe;
            };
            std::vector<Out> out;
            std::vector<std::chrono::milliseconds> probes;
            const std::chrono::milliseconds answering = 20s; // then the stall, where the row has one
            const std::chrono::milliseconds length = 40s;
            watch.expectLife(true);
            for (std::chrono::milliseconds now{0}; now < length; now += 10ms) {
                clock->advance(10ms);
                const bool answers = !row.stalled || now < answering;
                for (auto call = out.begin(); call != out.end();) {
                    const std::chrono::milliseconds deadline = call->probe ? watch.silenceLimit() : 500ms;
                    if (answers && now - call->sent >= roundTrip && (call->probe || roundTrip < 500ms)) {
                        watch.callEnded(grpc::StatusCode::OK);
                        if (call->probe) {
                            watch.roundTrip(roundTrip);
                            watch.probeEnded();
                        } else {
                            watch.keepAliveEnded(grpc::StatusCode::OK, roundTrip);
                        }
                    } else if (now - call->sent >= deadline) {
                        watch.callEnded(grpc::StatusCode::DEADLINE_EXCEEDED);
                        if (call->probe)
                            watch.probeEnded();
                        else
                            watch.keepAliveEnded(grpc::StatusCode::DEADLINE_EXCEEDED, deadline);
                    } else {
                        ++call;
                        continue;
                    }
                    call = out.erase(call);
                }
                if (row.flapping && now >= answering && now % 700ms == 0ms) {
                    // What was out fails at once.
                    watch.linkWent();
                    for (const Out& call : out) {
                        watch.callEnded(grpc::StatusCode::UNAVAILABLE);
                        if (call.probe)
                            watch.probeEnded();
                        else
                            watch.keepAliveEnded(grpc::StatusCode::UNAVAILABLE, now - call.sent);
                    }
                    out.clear();
                }
                if (row.flapping && now >= answering && now % 700ms == 400ms)
                    watch.linkBack();
                if (now % 1000ms == 0ms && !watch.isReconnecting())
                    out.push_back({now, false});
                if (row.streams && answers && now % 100ms == 90ms)
                    watch.lifeSign();
                if (now % 100ms == 0ms) {
                    watch.checkSilence();
                    if (watch.takeProbe()) {
                        out.push_back({now, true});
                        if (now >= answering || !row.stalled)
                            probes.push_back(now);
                    }
                }
            }
            QStringList gaps;
            for (std::size_t index = 1; index < probes.size(); ++index)
                gaps.append(QString::number((probes[index] - probes[index - 1]).count()));
            const QByteArray seen = qPrintable(QStringLiteral("%1: gaps %2").arg(QLatin1String(row.name), gaps.join(u' ')));
            QVERIFY2(probes.size() >= 10, seen.constData());
            for (std::size_t index = 1; index < probes.size(); ++index) {
                const std::chrono::milliseconds gap = probes[index] - probes[index - 1];
                QVERIFY2(row.flapping ? gap.count() >= row.gapMs : gap.count() == row.gapMs, seen.constData());
            }
        }
    }

    // Over a link being made again nothing is asked, and on the new connection the probes keep
    // their pace; a call out while the link went or came back measured the handshake, so its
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
