#pragma once

#include "connection/AsyncClientOperation.h"
#include "connection/AsyncClientThread.h"

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/slice.h>
#include <grpcpp/support/status.h>

#include <memory>

namespace Zelvorin::Grpc {

// A unary call with an empty request, sent through a generic stub, so the connection layer can ask
// the controller without a service's messages. The derived class sets up `context` and takes the
// answer in onFinished, on the completion-queue thread.
struct EmptyUnaryCall : AsyncClientOperation
{
    // Ends the call if it is still out.
    void cancel() { context.TryCancel(); }

protected:
    // Under `mutex`, once `context` is set up.
    void send(const std::shared_ptr<grpc::Channel>& channel, const char* method, grpc::CompletionQueue* queue)
    {
        stub = std::make_unique<grpc::GenericStub>(channel);
        const grpc::Slice empty;
        request = grpc::ByteBuffer(&empty, 1);
        reader = stub->PrepareUnaryCall(&context, method, request, queue);
        expectTags(1);
        reader->StartCall();
        reader->Finish(&response, &status, &finishedTag);
    }

    // The call's one completion; it must mark the call finished, under `mutex`.
    virtual void onFinished() = 0;

    grpc::ClientContext context;
    grpc::Status status;

private:
    grpc::ByteBuffer request;
    grpc::ByteBuffer response;
    std::unique_ptr<grpc::GenericStub> stub;
    std::unique_ptr<grpc::GenericClientAsyncResponseReader> reader;
    AsyncClientTag finishedTag = [this](bool) {
        onFinished();
        tagReturned();
    };
};

} // namespace Zelvorin::Grpc
