#pragma once

#include "connection/AsyncClientOperation.h"
#include "connection/AsyncClientThread.h"

#include <grpcpp/client_context.h>
#include <grpcpp/support/status.h>

namespace Zelvorin::Grpc {

// A unary call sent on the channel's queue and not waited for. It lives, with what its derived
// class holds (the stub and, through it, the channel), until gRPC hands it back: at its own
// deadline at the latest, or at once when cancelled.
class AsyncSentCall : public AsyncClientOperation
{
public:
    // Ends the call if it is still out; the queue's drain then owes nothing to it.
    void cancel() { context.TryCancel(); }

protected:
    grpc::ClientContext context;
    grpc::Status status;
    AsyncClientTag finishedTag = [this](bool) {
        {
            QMutexLocker lock(&mutex);
            markFinished();
        }
        tagReturned();
    };
};

} // namespace Zelvorin::Grpc
