#pragma once

#include "base/Clock.h"
#include "connection/CallLimits.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace grpc {
class ClientContext;
}

namespace Zelvorin {

// What the calls of one connection learn about the controller, for every other call of it: that
// it stopped answering, and that the login is no longer valid; and how long they wait. The
// controller is taken as not answering when it gave no sign of life (a stream message, an answer
// to a call, a refusal included) for the silence limit while it was expected to (the login's
// streams and keep-alive run); its next sign of life lifts that. The limit follows the link's
// round trips as TCP's retransmission timer does: a smoothed round trip and its mean deviation.
// The mark holds no call back: one made while it stands goes out with the silence limit as its
// deadline, so its answer can lift it. Where the controller sends nothing of its own for a while
// and its keep-alive is not answered in time, a probe asks it (`takeProbe`). A connection's watch
// ends with it: its calls are cancelled and it tells nothing more. Every member is safe on any
// thread.
class ControllerWatch : public QObject
{
    Q_OBJECT

public:
    explicit ControllerWatch(CallLimits limits = {}, std::shared_ptr<Clock> clock = nullptr);

    CallLimits limits() const;
    void setLimits(CallLimits next);

    // The controller answered something.
    void lifeSign();
    // An exchange with the controller came back after `took`, send to answer: a round trip of
    // the link, counted as no more than the retransmission timer (`roundTripEstimate`) and the
    // silence limit; none from one out while the transport went or came back.
    void roundTrip(std::chrono::nanoseconds took);
    // The keep-alive ended with `grpcCode` after `took`. Answered (a refusal too), it was in
    // time, a round trip, and no probe is needed while the next is too. Run out, it took at least
    // its deadline: where that is above the smoothed round trip it counts as one of the deadline,
    // so a link whose keep-alives come back only when fast is not judged by those alone. What it
    // tells of the controller as a whole its handler tells `callEnded`, as for every call.
    void keepAliveEnded(int grpcCode, std::chrono::nanoseconds took);
    // The smoothed round trip and its mean deviation (RFC 6298), 0 before any.
    std::chrono::milliseconds smoothedRoundTrip() const;
    std::chrono::milliseconds roundTripDeviation() const;
    // The longest a round trip is expected to take: the smoothed one and four mean deviations.
    std::chrono::milliseconds roundTripEstimate() const;
    // How long a silence marks the controller not answering: long enough that a probe sent
    // `probeAfter` into it is answered within it, never below the floor (`CallLimits`).
    std::chrono::milliseconds silenceLimit() const;
    // While logged in with streams open the controller is expected to give signs of life. When
    // nothing is expected any longer the mark is lifted: it said only that what was expected did
    // not come.
    void expectLife(bool expected);
    // The transport went (a stream ended as unavailable): nothing can answer before a connection
    // is made again. Time without a connection (until the channel is READY again, `linkBack`) is
    // excused once per silence: the room every reconnection until the next sign of life shares is
    // what the silence limit had left when the first went, and no more than a handshake. No probe
    // goes out meanwhile, and no call out across it gives a round trip.
    void linkWent();
    void linkBack();
    // A new connection's TCP and TLS handshakes and the first HTTP/2 frames, in round trips, with
    // room.
    static constexpr int HandshakeRoundTrips = 4;
    bool isReconnecting() const { return reconnecting.load(); }
    // Marks the controller not answering when it was silent too long; the queue thread runs it.
    void checkSilence();

    // The gated calls out are ended at once, so a stalled controller holds a calling thread a
    // short while only; calls made after it go out with the silence limit as their deadline.
    void markNotAnswering();
    bool isNotAnswering() const { return notAnswering.load(); }
    // How long a unary call may wait: the unary deadline, or the silence limit for one sent while
    // the controller was marked (`InFlight::sentWhileMarked`).
    std::chrono::milliseconds callDeadline(bool marked) const;

    // Whether a probe should go out now, counted as sent when true: while something is expected,
    // the keep-alive is not answered in time and nothing came for `probeAfter`, one goes out
    // every `probeAfter` and a smoothed round trip at most, both as the last answered round trip
    // left them (not a keep-alive that ran out), across reconnections too, whatever became of the
    // one before, and at most `ProbesOut` at once. Each waits for the silence limit.
    bool takeProbe();
    // A probe came back, answered or not.
    void probeEnded();
    // The silence after which a probe is sent: half a smoothed round trip at least, and early enough
    // that its answer, which may take a round trip, a resent chunk or the link's spread, and a
    // check's tick, comes within the silence limit.
    std::chrono::milliseconds probeAfter() const;
    static constexpr int ProbesOut = 3;
    // Whether a call that ended so was answered by the controller (a refusal included); one that
    // ran out its time, was cancelled or lost its transport learnt nothing of it.
    static bool isAnswer(int grpcCode);
    // What a finished call learnt of the controller as a whole: an answer (a refusal included) is
    // a sign of life, and a refusal as unauthenticated says the login expired.
    void callEnded(int grpcCode);

    // The connection went: every call on it is cancelled, later ones fail unsent, nothing more is
    // emitted.
    void end();
    bool isEnded() const { return ended.load(); }

    // A call was refused as unauthenticated: emits loginExpired.
    void reportUnauthenticated();

    // Connects `signal` of `watch` to `then` in `context`'s thread. A watch tells from the
    // channel's threads, so what it had posted when its connection went arrives after; that is
    // dropped, and `then` never runs for an ended watch.
    template <class... Args, class Then>
    static QMetaObject::Connection follow(const std::shared_ptr<ControllerWatch>& watch,
                                          void (ControllerWatch::*signal)(Args...), QObject* context, Then then,
                                          Qt::ConnectionType type = Qt::AutoConnection)
    {
        return connect(
            watch.get(), signal, context,
            [sender = std::weak_ptr<ControllerWatch>(watch), then = std::move(then)](Args... args) {
                const std::shared_ptr<ControllerWatch> told = sender.lock();
                if (told && !told->isEnded())
                    then(args...);
            },
            type);
    }

    Clock::Time now() const { return clock->now(); }

    // A call out on the connection while it lives. The mark of the controller as not answering
    // ends a gated one (every one but the login, the list reads and the probes) out when it is
    // set; one that starts while it stands goes out (`sentWhileMarked`: with a short deadline).
    // The end of the watch ends every one, and one that starts after it at once.
    class InFlight
    {
    public:
        enum class Cut
        {
            None,
            NotAnswering,
            Ended,
        };

        InFlight(ControllerWatch& watch, grpc::ClientContext* call, bool gated);
        ~InFlight();
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;

        // What ended the call, if the watch did.
        Cut cut() const;
        // The controller was marked when the call started: it waits for the silence limit only.
        bool sentWhileMarked() const { return whileMarked; }
        // The call, ended with `grpcCode`, ran out under the mark: the mark ended it, or it was
        // sent while marked and its silence limit passed. What follows it is as unlikely to be
        // answered.
        bool ranOutUnderMark(int grpcCode) const;

    private:
        friend class ControllerWatch;
        ControllerWatch& watch;
        grpc::ClientContext* call;
        const bool gated;
        bool whileMarked = false;
        Cut wasCut = Cut::None; // under the watch's mutex
    };

signals:
    // Both are emitted on the thread that learnt it; receivers on the GUI thread get them queued.
    void loginExpired();
    void answeringChanged(bool answering);

private:
    using Ticks = std::chrono::steady_clock::rep;
    Ticks ticks() const { return clock->now().time_since_epoch().count(); }

    const std::shared_ptr<Clock> clock;
    std::atomic_bool notAnswering{false};
    std::atomic_bool ended{false};
    std::atomic_bool streamsExpected{false};
    std::atomic<Ticks> lastSign{0};
    std::atomic<Ticks> expectedSince{0};
    std::atomic<bool> reconnecting{false};
    // The silence has its room for reconnections: set as its first transport goes, cleared by the
    // next sign of life.
    std::atomic<bool> excusing{false};
    // Under the mutex: the silence's room, what of it the reconnections took so far, when the link
    // last went, and when it last went or came back.
    Ticks room = 0;
    Ticks excused = 0;
    Ticks wentAt = 0;
    Ticks linkChangedAt = std::numeric_limits<Ticks>::min();
    // The silence counted against the limit at `now`: since the last sign of life, less what is
    // excused. Under the mutex, so the sign and the excuse are read as one.
    Ticks countedSilence(Ticks now) const;
    bool spansLinkChange(std::chrono::nanoseconds took) const;
    // Sets the mark, unless a sign of life came after `since`, and ends the gated calls out. Under
    // the mutex; true when it was not set before.
    bool setMark(Ticks since);
    mutable std::mutex mutex;
    // Orders the flips of the mark and what is told of them: a sign of life that lifts a mark is
    // told after it.
    std::recursive_mutex telling;
    CallLimits callLimits;
    // The round trip as RFC 6298 keeps it; `measured` once a first one came.
    struct RoundTrips
    {
        bool measured = false;
        std::chrono::nanoseconds smoothed{0};
        std::chrono::nanoseconds deviation{0};
    };
    RoundTrips trips;
    // What the silence limit and probeAfter are made of, under the mutex.
    struct Span
    {
        std::chrono::nanoseconds answerWithin;
        std::chrono::nanoseconds limit;
    };
    Span span() const;
    Span span(const RoundTrips& from) const;
    // SRTT + 4 RTTVAR, under the mutex.
    std::chrono::nanoseconds retransmissionTimer() const;
    void take(std::chrono::nanoseconds sample, bool spreadMayFall);
    std::vector<InFlight*> flights;
    enum class KeepAlive
    {
        Unknown, // none has ended since the streams started
        InTime,  // the last one was answered
        Missed,  // the last one ran out or failed
    };
    std::atomic<KeepAlive> keepAlive{KeepAlive::Unknown};
    bool keepAliveAnswersInTime() const;
    int probes = 0;
    bool probed = false;
    Clock::Time lastProbe{};
    // The round trips as the last answer left them, which the probes' spacing follows.
    RoundTrips paced;
};

} // namespace Zelvorin
