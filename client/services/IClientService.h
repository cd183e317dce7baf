#pragma once

#include "connection/AsyncClientStream.h"
#include "connection/ControllerWatch.h"
#include "connection/StreamBackoff.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>

namespace grpc {
class Channel;
class CompletionQueue;
} // namespace grpc

namespace Zelvorin {

// What the channel needs of every client service: a stub for its channel and its streams.
class IClientService
{
public:
    // How a stream the controller ended comes back; both run on the GUI thread.
    struct StreamHooks
    {
        // Whether the channel is READY; a stream is opened again only then.
        std::function<bool()> mayReopen;
        // A stream of this service is open again, so what follows it reloads.
        std::function<void()> reopened;
    };

    virtual ~IClientService() = default;

    // Makes the stub for the channel; a null channel drops it.
    virtual void setChannel(std::shared_ptr<grpc::Channel> channel) = 0;
    // Opens the service's server streams on the queue; nothing for a null queue or open streams.
    virtual void startAsyncStreams(grpc::CompletionQueue* queue) = 0;
    virtual void stopAsyncStreams() = 0;

    void setStreamHooks(StreamHooks next) { hooks = std::move(next); }

protected:
    // Messages a stream reads ahead of the GUI thread; the controller waits beyond that.
    static constexpr int ReadAhead = 256;

    // The one way a service opens a stream: nothing for a null queue or a stream that exists;
    // a stream that cannot open (no stub) is not kept, so a later start can open it. A stream
    // the controller ends, with OK or an error, is opened again alone after a back-off, until
    // the service stops it. A stream whose handler bounds what it hands on itself passes a
    // `readAhead` of 0.
    template <class Request, class Reply>
    void startStream(std::unique_ptr<Grpc::AsyncClientStream<Request, Reply>>& stream, grpc::CompletionQueue* queue,
                     typename Grpc::AsyncClientStream<Request, Reply>::Factory factory,
                     typename Grpc::AsyncClientStream<Request, Reply>::Handler onMessage, const QString& name,
                     int readAhead = ReadAhead)
    {
        if (!queue || stream)
            return;
        openStream(stream, queue, std::move(factory), std::move(onMessage), name,
                   std::make_shared<Grpc::StreamBackoff>(backoffClock), readAhead);
    }

    // Stops and deletes a stream, and drops a reopening on its way; the stream's call outlives it
    // until gRPC is done with it.
    template <class Stream>
    void stopStream(std::unique_ptr<Stream>& stream)
    {
        backoffs.erase(&stream);
        if (!stream)
            return;
        stream->stop();
        stream.reset();
    }

private:
    template <class Request, class Reply>
    void openStream(std::unique_ptr<Grpc::AsyncClientStream<Request, Reply>>& stream, grpc::CompletionQueue* queue,
                    typename Grpc::AsyncClientStream<Request, Reply>::Factory factory,
                    typename Grpc::AsyncClientStream<Request, Reply>::Handler onMessage, const QString& name,
                    std::shared_ptr<Grpc::StreamBackoff> backoff, int readAhead)
    {
        using Stream = Grpc::AsyncClientStream<Request, Reply>;
        backoffs[&stream] = backoff;
        const auto handler = [backoff, onMessage](Reply& reply) {
            backoff->received();
            onMessage(reply);
        };
        stream = std::make_unique<Stream>(queue, factory, handler, name);
        if (readAhead > 0)
            stream->setReadWindow(readAhead);
        QObject* context = reopenContext.get();
        const auto reopen = [this, &stream, queue, factory, onMessage, name, backoff, readAhead](bool reload) {
            reopenLater(&stream, backoff, [this, &stream, queue, factory, onMessage, name, backoff, readAhead, reload] {
                stopStream(stream);
                openStream(stream, queue, factory, onMessage, name, backoff, readAhead);
                if (stream && reload && hooks.reopened)
                    hooks.reopened();
            });
        };
        // The queue thread hands the end over; a stop waits for this handler, so it never runs
        // once the service is gone. A stream the controller refuses (one it does not serve, or
        // not to this user) carried nothing, so its followers have nothing to reload; reloading
        // at every retry would also reset what an operator is editing.
        stream->setEndHandler([context, reopen](const grpc::Status& status) {
            const grpc::StatusCode code = status.error_code();
            if (code == grpc::StatusCode::UNAUTHENTICATED)
                ControllerWatch::instance().reportUnauthenticated();
            const bool refused = code == grpc::StatusCode::UNIMPLEMENTED || code == grpc::StatusCode::PERMISSION_DENIED;
            QMetaObject::invokeMethod(
                context, [reopen, refused] { reopen(!refused); }, Qt::QueuedConnection);
        });
        if (!stream->start()) {
            stream.reset();
            backoffs.erase(&stream);
        }
    }

    // Opens the stream again after its back-off, unless it was stopped or started afresh
    // meanwhile; waits on while the channel is not READY.
    void reopenLater(const void* key, const std::shared_ptr<Grpc::StreamBackoff>& backoff, std::function<void()> open)
    {
        if (!stillEnded(key, backoff))
            return;
        backoff->waitThen(reopenContext.get(), [this, key, backoff, open] {
            if (!stillEnded(key, backoff))
                return;
            if (hooks.mayReopen && !hooks.mayReopen()) {
                reopenLater(key, backoff, open);
                return;
            }
            open();
        });
    }

    bool stillEnded(const void* key, const std::shared_ptr<Grpc::StreamBackoff>& backoff) const
    {
        const auto found = backoffs.find(key);
        return found != backoffs.end() && found->second == backoff;
    }

    StreamHooks hooks;
    std::shared_ptr<Clock> backoffClock = std::make_shared<SteadyClock>();
    // The back-off of each open stream, by the address of its pointer; GUI thread only.
    std::map<const void*, std::shared_ptr<Grpc::StreamBackoff>> backoffs;
    // Timers and handed-over ends die with it, so none reaches a service that is gone.
    std::unique_ptr<QObject> reopenContext = std::make_unique<QObject>();
};

} // namespace Zelvorin
