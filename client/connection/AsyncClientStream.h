#pragma once

#include "connection/AsyncClientOperation.h"
#include "connection/AsyncClientThread.h"
#include "connection/ConnectionLog.h"
#include "connection/ReadWindow.h"

#include <QDebug>
#include <QString>

#include <grpcpp/client_context.h>
#include <grpcpp/completion_queue.h>
#include <grpcpp/support/async_stream.h>

#include <atomic>
#include <functional>
#include <memory>

namespace Zelvorin::Grpc {

// One server-streaming call that hands every message to a handler on the queue thread.
// The object may be deleted right after stop: the call's state lives on until gRPC has
// returned every tag, and no handler runs once stop has returned.
template <class Request, class Reply>
class AsyncClientStream
{
public:
    using Reader = grpc::ClientAsyncReader<Reply>;
    // Opens the call on the queue; `tag` reports the started call. Null when it cannot.
    using Factory =
        std::function<std::unique_ptr<Reader>(grpc::ClientContext*, const Request&, grpc::CompletionQueue*, void*)>;
    // Runs on the queue thread while the stream holds its lock: it must not stop its own stream.
    using Handler = std::function<void(Reply&)>;
    // Runs on the queue thread, under the same lock, when the call ends without being stopped;
    // it is given the call's final status.
    using EndHandler = std::function<void(const grpc::Status&)>;

    AsyncClientStream(grpc::CompletionQueue* queue, Factory factory, Handler onMessage, QString name)
        : call(std::make_shared<Call>(queue, std::move(factory), std::move(onMessage), std::move(name)))
    {
    }

    virtual ~AsyncClientStream() { stop(); }

    AsyncClientStream(const AsyncClientStream&) = delete;
    AsyncClientStream& operator=(const AsyncClientStream&) = delete;

    // Starts the call; a stream makes one call in its life, so later starts do nothing.
    virtual bool start() { return call->start(); }
    // Cancels and waits at most 100 ms for the end; does not wait when the call has ended.
    virtual void stop() { call->stop(); }
    // Set before start; told when the controller or the transport ends the call.
    void setEndHandler(EndHandler onEnd) { call->setEndHandler(std::move(onEnd)); }
    // Set before start: at most `limit` messages read ahead of the GUI thread's event loop.
    void setReadWindow(int limit) { call->setReadWindow(limit); }

    bool isFinished() const { return call->isFinished(); }
    QString name() const { return call->name; }

private:
    struct Call : AsyncClientOperation
    {
        Call(grpc::CompletionQueue* queue, Factory factory, Handler onMessage, QString name)
            : name(std::move(name))
            , queue(queue)
            , factory(std::move(factory))
            , onMessage(std::move(onMessage))
        {
        }

        bool start()
        {
            QMutexLocker lock(&mutex);
            if (used || !factory)
                return false;
            used = true;
            reader = factory(&context, request, queue, &startedTag);
            if (!reader) {
                markFinished();
                return false;
            }
            stopped = false;
            expectTags(3);
            reader->Finish(&status, &finishedTag);
            reader->Read(&reply, &readTag);
            return true;
        }

        void stop()
        {
            QMutexLocker lock(&mutex);
            if (stopped)
                return;
            stopped = true;
            context.TryCancel();
            waitFinished(100);
        }

        void setEndHandler(EndHandler handler)
        {
            QMutexLocker lock(&mutex);
            onEnd = std::move(handler);
        }

        void setReadWindow(int limit)
        {
            QMutexLocker lock(&mutex);
            const std::weak_ptr<AsyncClientOperation> weak = weak_from_this();
            window = std::make_unique<ReadWindow>(limit, [weak] {
                if (const auto alive = std::static_pointer_cast<Call>(weak.lock()))
                    alive->resume();
            });
        }

        void onStarted(bool) {}

        // The lock keeps stop from returning while a handler runs.
        void onRead(bool ok)
        {
            QMutexLocker lock(&mutex);
            if (!ok || stopped)
                return;
            onMessage(reply);
            if (window && !window->handed()) {
                held = true;
                return;
            }
            expectTags(1);
            reader->Read(&reply, &readTag);
        }

        // The GUI thread took what the window held: the read held back goes out.
        void resume()
        {
            QMutexLocker lock(&mutex);
            if (!held || stopped)
                return;
            held = false;
            expectTags(1);
            reader->Read(&reply, &readTag);
        }

        void onFinished(bool)
        {
            QMutexLocker lock(&mutex);
            // Only a stream that ended without being stopped is news.
            if (!stopped) {
                qCDebug(lcConnection).noquote() << "Stream" << name << "ended:" << status.error_code()
                                                << QString::fromStdString(status.error_message());
                if (onEnd)
                    onEnd(status);
            }
            markFinished();
        }

        const QString name;
        std::atomic_bool stopped{true};
        bool used = false;
        grpc::CompletionQueue* const queue;
        grpc::ClientContext context;
        Request request;
        Reply reply;
        grpc::Status status;
        std::unique_ptr<Reader> reader;
        Factory factory;
        Handler onMessage;
        EndHandler onEnd;
        std::unique_ptr<ReadWindow> window;
        bool held = false; // a read waits for the window
        AsyncClientTag startedTag = [this](bool ok) {
            onStarted(ok);
            tagReturned();
        };
        AsyncClientTag readTag = [this](bool ok) {
            onRead(ok);
            tagReturned();
        };
        AsyncClientTag finishedTag = [this](bool ok) {
            onFinished(ok);
            tagReturned();
        };
    };

    std::shared_ptr<Call> call;
};

} // namespace Zelvorin::Grpc
