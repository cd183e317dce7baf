#pragma once

#include "base/Clock.h"
#include "connection/CallLimits.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <deque>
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
// to a call, a refusal included) for max(floor, factor x round trip) while it was expected to (the
// login's streams and keep-alive run); its next sign of life lifts that. A connection's watch ends with it: its calls are
// cancelled and it tells nothing more. Every member is safe on any thread.
class ControllerWatch : public QObject
{
    Q_OBJECT

public:
    explicit ControllerWatch(CallLimits limits = {}, std::shared_ptr<Clock> clock = nullptr);

    CallLimits limits() const;
    void setLimits(CallLimits next);

    // The controller answered something.
    void lifeSign();
    // An exchange with the controller came back after `took`, send to answer.
    void roundTrip(std::chrono::nanoseconds took);
    // The lowest round trip of the recent ones, 0 before any.
    std::chrono::milliseconds roundTripEstimate() const;
    // How long a silence marks the controller not answering.
    std::chrono::milliseconds silenceLimit() const;
    // While logged in with streams open the controller is expected to give signs of life.
    void expectLife(bool expected);
    // Marks the controller not answering when it was silent too long; the queue thread runs it.
    void checkSilence();

    // Further gated calls fail at once until the controller gives a sign of life; the gated calls
    // out are ended at once, so a stalled controller holds a calling thread a short while only.
    void markNotAnswering();
    bool isNotAnswering() const { return notAnswering.load(); }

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
    // ends a gated one (every one but the login and the list reads) at once, as it does one that
    // starts after the mark; the end of the watch ends every one.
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

    private:
        friend class ControllerWatch;
        ControllerWatch& watch;
        grpc::ClientContext* call;
        const bool gated;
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
    mutable std::mutex mutex;
    CallLimits callLimits;
    struct Sample
    {
        Clock::Time at;
        std::chrono::nanoseconds took;
    };
    std::deque<Sample> samples;
    std::vector<InFlight*> flights;
};

} // namespace Zelvorin
