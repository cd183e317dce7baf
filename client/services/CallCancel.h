#pragma once

#include "services/CallOutcome.h"

#include "Zelvorin/Core/Status.h"

#include <QMutex>

#include <optional>

namespace grpc {
class ClientContext;
}

namespace Zelvorin {

class CallKeys;

// Sees each unary call of the work it is set for as the call is given, before it goes out, and
// as it ended: what the session knows of what the call changes and reads (an earlier press's
// steps it overtakes, a read to make again) is decided there, from the call itself.
class CallGate
{
public:
    virtual ~CallGate() = default;
    // A refusal ends the call unsent.
    virtual std::optional<Core::Status> giving(const CallKeys& keys) = 0;
    virtual void ended(const CallKeys& keys) = 0;
};

// Lets another thread end a blocking call: cancel() ends the call in flight at once and refuses
// any later one, so a worker blocked on a silent controller can be stopped.
class CallCancel
{
public:
    void cancel();
    bool isCancelled() const;
    // A call watched by it went out before any cancel: the controller may have seen it.
    bool hasSent() const;
    // From now on every call made under it fails at once with `reason`, unsent: work the command
    // road ended before it went out (a later command overtook it, the controller stalled).
    void refuse(const Core::Status& reason);
    std::optional<Core::Status> refusal() const;
    // The gate every call made under it passes; none by default. Set before the work runs.
    void setGate(CallGate* gate);
    CallGate* gate() const;
    // What became of the calls made under it, as one (CallOutcome::worst): one sent and not
    // answered (it ran out, was cut, lost its transport) may have been carried out. Not sent,
    // with the refusal's reason, when none went.
    CallOutcome outcome() const;
    // A call watched by it ran out under the mark of the controller as not answering (the mark
    // ended it, or it was sent while marked and its silence limit passed).
    bool ranOutUnderMark() const;

    // The cancel of the work running on this thread: every call made inside a `Scope` is ended by
    // it, so background work blocked on a silent controller can be stopped.
    static CallCancel* current();
    class Scope
    {
    public:
        explicit Scope(CallCancel* cancel);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CallCancel* previous;
    };

    // Watches `call` until the guard goes; a call made after the cancel is ended at once.
    class Guard
    {
    public:
        Guard(CallCancel* cancel, grpc::ClientContext* call);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

        // The call went out: no cancel came before it.
        bool sent() const { return went; }
        // How the call ended (what it returns says it) and whether it ran out under the mark.
        void ended(const Core::Status& result, bool underMark) const;

    private:
        CallCancel* cancel;
        bool went = true;
    };

private:
    mutable QMutex mutex;
    bool cancelled = false;
    bool sent = false;
    std::optional<CallOutcome> calls;
    bool underMark = false;
    std::optional<Core::Status> refused;
    CallGate* callGate = nullptr;
    grpc::ClientContext* context = nullptr;
};

} // namespace Zelvorin
