#pragma once

#include "connection/AsyncClientOperation.h"
#include "connection/AsyncClientThread.h"

#include <QString>

#include <grpcpp/client_context.h>
#include <grpcpp/completion_queue.h>
#include <grpcpp/support/async_unary_call.h>

#include <functional>
#include <memory>

namespace Zelvorin::Grpc {

// A unary call that can be made again and again, each time with a fresh context.
// A new call starts only after the previous one has come back from gRPC, also when
// stop gave up waiting for it, so a call in flight never loses its context.
template <class Request, class Reply>
class AsyncClientCall
{
public:
    using Reader = grpc::ClientAsyncResponseReader<Reply>;
    // May configure the fresh context (a deadline), then starts the call on the queue.
    using Factory =
        std::function<std::unique_ptr<Reader>(grpc::ClientContext*, const Request&, grpc::CompletionQueue*)>;
    // Runs on the queue thread while the call holds its lock: it must not start or stop the call.
    using Handler = std::function<void(Reply&)>;
    // Runs like Handler, for a call that failed without being stopped, with its status.
    using FailureHandler = std::function<void(const grpc::Status&)>;

    AsyncClientCall(grpc::CompletionQueue* queue, Factory factory, Handler onReply, QString name)
        : call(std::make_shared<Call>(queue, std::move(factory), std::move(onReply), std::move(name)))
    {
    }

    virtual ~AsyncClientCall() { stop(); }

    AsyncClientCall(const AsyncClientCall&) = delete;
    AsyncClientCall& operator=(const AsyncClientCall&) = delete;

    // False when a call is still owed by gRPC or none could be made.
    virtual bool start() { return call->start(); }
    // Cancels a call in flight and waits at most 100 ms for it; its reply is not handled.
    virtual void stop() { call->stop(); }

    void setFailureHandler(FailureHandler onFailure) { call->setFailureHandler(std::move(onFailure)); }

    QString name() const { return call->name; }

private:
    struct Call : AsyncClientOperation
    {
        Call(grpc::CompletionQueue* queue, Factory factory, Handler onReply, QString name)
            : name(std::move(name))
            , queue(queue)
            , factory(std::move(factory))
            , onReply(std::move(onReply))
        {
        }

        bool start()
        {
            QMutexLocker lock(&mutex);
            if (inFlight || !factory)
                return false;
            context = std::make_unique<grpc::ClientContext>();
            reader = factory(context.get(), request, queue);
            if (!reader)
                return false;
            idle = false;
            inFlight = true;
            cancelled = false;
            finished = false;
            expectTags(1);
            reader->Finish(&reply, &status, &finishedTag);
            return true;
        }

        void stop()
        {
            QMutexLocker lock(&mutex);
            if (idle || !context)
                return;
            idle = true;
            cancelled = true;
            context->TryCancel();
            waitFinished(100);
        }

        void setFailureHandler(FailureHandler handler)
        {
            QMutexLocker lock(&mutex);
            onFailure = std::move(handler);
        }

        void onFinished(bool)
        {
            QMutexLocker lock(&mutex);
            idle = true;
            inFlight = false;
            markFinished();
            // A failed call leaves the previous reply in place: never hand that on again.
            if (!cancelled && status.ok() && onReply)
                onReply(reply);
            else if (!cancelled && !status.ok() && onFailure)
                onFailure(status);
        }

        const QString name;
        bool idle = true;
        bool inFlight = false;
        bool cancelled = false;
        grpc::CompletionQueue* const queue;
        std::unique_ptr<grpc::ClientContext> context;
        Request request;
        Reply reply;
        grpc::Status status;
        std::unique_ptr<Reader> reader;
        Factory factory;
        Handler onReply;
        FailureHandler onFailure;
        AsyncClientTag finishedTag = [this](bool ok) {
            onFinished(ok);
            tagReturned();
        };
    };

    std::shared_ptr<Call> call;
};

} // namespace Zelvorin::Grpc
