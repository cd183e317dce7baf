#include "services/CallCancel.h"

#include <grpcpp/client_context.h>

namespace Zelvorin {

namespace {

thread_local CallCancel* currentCancel = nullptr;

} // namespace

void CallCancel::cancel()
{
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

bool CallCancel::hasUnanswered() const
{
    QMutexLocker lock(&mutex);
    return unanswered;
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
    currentCancel = previous;
}

CallCancel::Guard::Guard(CallCancel* cancel, grpc::ClientContext* call)
    : cancel(cancel)
{
    if (!cancel)
        return;
    QMutexLocker lock(&cancel->mutex);
    cancel->context = call;
    if (cancel->cancelled)
        call->TryCancel();
    else
        cancel->sent = true;
}

void CallCancel::Guard::ended(bool answered, bool underMark) const
{
    if (!cancel)
        return;
    QMutexLocker lock(&cancel->mutex);
    if (!answered && cancel->sent)
        cancel->unanswered = true;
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
