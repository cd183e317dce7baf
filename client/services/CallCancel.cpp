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

CallCancel::Guard::~Guard()
{
    if (!cancel)
        return;
    QMutexLocker lock(&cancel->mutex);
    cancel->context = nullptr;
}

} // namespace Zelvorin
