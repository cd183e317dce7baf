#pragma once

#include <QObject>

#include <atomic>

namespace Zelvorin {

// What single calls learn about the controller as a whole, for every other call: that it stopped
// answering, and that the login is no longer valid. The client has one connection at a time, so
// there is one watch; every member is safe on any thread.
class ControllerWatch : public QObject
{
    Q_OBJECT

public:
    static ControllerWatch& instance();

    // A unary call ran out its deadline: further calls fail at once until a keep-alive sent after
    // this gets an answer, so a stalled controller holds the calling thread one deadline only.
    void markNotAnswering();
    bool isNotAnswering() const { return notAnswering.load(); }
    // Taken when a keep-alive is sent and handed back to `answered` when its reply came.
    quint64 epoch() const { return stalls.load(); }
    void answered(quint64 sentAt);
    // A new connection starts with a controller that answers.
    void reset();

    // A call was refused as unauthenticated: emits loginExpired.
    void reportUnauthenticated();

signals:
    // Emitted on the thread that saw the refusal; receivers on the GUI thread get it queued.
    void loginExpired();

private:
    ControllerWatch() = default;

    std::atomic_bool notAnswering{false};
    std::atomic<quint64> stalls{0};
};

} // namespace Zelvorin
