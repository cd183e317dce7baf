/*
 * Lets one thread cancel a gRPC call that another is making. A Scope makes a CallCancel current
 * for its thread, a Guard attaches a call's context to it, and the mutex settles the race between
 * the two threads. Results gathered from the calls can be read back afterwards.
 */
#include "services/CallCancel.h"

#include <grpcpp/client_context.h>

namespace Zelvorin {

namespace {

thread_local CallCancel* currentCancel = nullptr;

} // namespace

void CallCancel::cancel()
{
    // Held across TryCancel, so the Guard cannot detach the context, and its owner destroy it, in
    // the middle.
    QMutexLocker lock(&mutex);
    cancelled = true;
    if (context)
        context->TryCancel();
}

bool CallCancel::isCancelled() const
{
    QMutexLocker lock(&mutex);
    return cancelled;
}

bool CallCancel::hasSent() const
{
    QMutexLocker lock(&mutex);
    return sent;
}

void CallCancel::refuse(const Core::Status& reason)
{
    QMutexLocker lock(&mutex);
    refused = reason;
}

std::optional<Core::Status> CallCancel::refusal() const
{
    QMutexLocker lock(&mutex);
    return refused;
}

void CallCancel::setGate(CallGate* gate)
{
    QMutexLocker lock(&mutex);
    callGate = gate;
}

CallGate* CallCancel::gate() const
{
    QMutexLocker lock(&mutex);
    return callGate;
}

CallOutcome CallCancel::outcome() const
{
    QMutexLocker lock(&mutex);
    // Outcomes of calls that ended win over a refusal.
    if (calls)
        return *calls;
    return refused ? CallOutcome::of(*refused) : CallOutcome();
}

bool CallCancel::ranOutUnderMark() const
{
    QMutexLocker lock(&mutex);
    return underMark;
}

CallCancel* CallCancel::current()
{
    return currentCancel;
}

CallCancel::Scope::Scope(CallCancel* cancel)
    : previous(currentCancel)
{
    currentCancel = cancel;
}

CallCancel::Scope::~Scope()
{
    // Restoring the previous one lets scopes nest.
    currentCancel = previous;
}

CallCancel::Guard::Guard(CallCancel* cancel, grpc::ClientContext* call)
    : cancel(cancel)
{
    if (!cancel)
        return;
    QMutexLocker lock(&cancel->mutex);
    cancel->context = call;
    // A cancel that came before the call is applied now, and `sent` stays as it was.
    if (cancel->cancelled) {
        call->TryCancel();
        went = false;
    } else {
        cancel->sent = true;
    }
}

void CallCancel::Guard::ended(const Core::Status& result, bool underMark) const
{
    if (!cancel)
        return;
    QMutexLocker lock(&cancel->mutex);
    const CallOutcome outcome = CallOutcome::of(result);
    // Over several calls the worst outcome stands.
    cancel->calls = cancel->calls ? CallOutcome::worst(*cancel->calls, outcome) : outcome;
    if (underMark)
        cancel->underMark = true;
}

CallCancel::Guard::~Guard()
{
    if (!cancel)
        return;
    QMutexLocker lock(&cancel->mutex);
    cancel->context = nullptr;
}

} // namespace Zelvorin
