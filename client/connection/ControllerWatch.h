#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace grpc {
class ClientContext;
}

namespace Zelvorin {

// How long calls of a channel wait for the controller.
struct CallLimits
{
    // A unary call: a controller that keeps the connection but stops answering would otherwise
    // hold the calling thread for good.
    std::chrono::milliseconds unaryDeadline{10000};
    // A list read or a file transfer without a message: they have no total deadline, as a
    // transfer may take minutes as long as it keeps arriving.
    std::chrono::milliseconds streamIdle{30000};
    // A stream the controller keeps ending waits this long before it opens again, doubled at each
    // end up to the longest; one that stayed open `streamProven` long starts over.
    std::chrono::milliseconds streamRetryFirst{1000};
    std::chrono::milliseconds streamRetryLongest{30000};
    std::chrono::milliseconds streamProven{10000};
};

// What single calls of one channel learn about the controller, for every other call of that
// channel: that it stopped answering, and that the login is no longer valid; and how long they
// wait. Every member is safe on any thread.
class ControllerWatch : public QObject
{
    Q_OBJECT

public:
    explicit ControllerWatch(CallLimits limits = {});

    CallLimits limits() const;
    void setLimits(CallLimits next);

    // A call ran out its deadline: further calls fail at once until a keep-alive sent after this
    // gets an answer, so a stalled controller holds a calling thread one deadline only.
    void markNotAnswering();
    bool isNotAnswering() const { return notAnswering.load(); }
    // Taken when a keep-alive is sent and handed back to `answered` when its reply came.
    quint64 epoch() const { return stalls.load(); }
    void answered(quint64 sentAt);
    // A new connection starts with a controller that answers.
    void reset();

    // A call was refused as unauthenticated: emits loginExpired.
    void reportUnauthenticated();

    // A unary call out on the channel while it lives: the mark of the controller as not answering
    // ends it at once, so a call already waiting when the keep-alive misses does not wait out its
    // deadline. A gated call (every one but the login) that starts after the mark ends at once too.
    class InFlight
    {
    public:
        InFlight(ControllerWatch& watch, grpc::ClientContext* call, bool gated);
        ~InFlight();
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;

        // The mark ended the call.
        bool cut() const;

    private:
        friend class ControllerWatch;
        ControllerWatch& watch;
        grpc::ClientContext* call;
        bool wasCut = false; // under the watch's mutex
    };

signals:
    // Both are emitted on the thread that learnt it; receivers on the GUI thread get them queued.
    void loginExpired();
    void answeringChanged(bool answering);

private:
    std::atomic_bool notAnswering{false};
    std::atomic<quint64> stalls{0};
    std::atomic<std::chrono::milliseconds::rep> unaryDeadline;
    std::atomic<std::chrono::milliseconds::rep> streamIdle;
    std::atomic<std::chrono::milliseconds::rep> streamRetryFirst;
    std::atomic<std::chrono::milliseconds::rep> streamRetryLongest;
    std::atomic<std::chrono::milliseconds::rep> streamProven;
    mutable std::mutex flightMutex;
    std::vector<InFlight*> flights;
};

} // namespace Zelvorin
