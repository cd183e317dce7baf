#pragma once

#include <QMutex>

namespace grpc {
class ClientContext;
}

namespace Zelvorin {

// Lets another thread end a blocking call: cancel() ends the call in flight at once and refuses
// any later one, so a worker blocked on a silent controller can be stopped.
class CallCancel
{
public:
    void cancel();
    bool isCancelled() const;
    // A call watched by it went out before any cancel: the controller may have seen it.
    bool hasSent() const;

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

    private:
        CallCancel* cancel;
    };

private:
    mutable QMutex mutex;
    bool cancelled = false;
    bool sent = false;
    grpc::ClientContext* context = nullptr;
};

} // namespace Zelvorin
