#pragma once

#include "connection/AsyncClientStream.h"
#include "connection/ControllerWatch.h"
#include "connection/StreamBackoff.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace grpc {
class CompletionQueue;
} // namespace grpc

namespace Zelvorin {

// Opens a service's server streams and opens again each one that ends, until it is stopped: one
// the controller ended while the channel stays READY after a back-off, one that went with the
// link as soon as the channel is READY again. GUI thread only.
class StreamReopener
{
public:
    // Messages a stream reads ahead of the GUI thread; the controller waits beyond that.
    static constexpr int ReadAhead = 256;
    // How often a stream that went with the link looks whether the channel is READY again.
    static constexpr std::chrono::milliseconds ReadyPoll{100};

    // Whether the channel is READY (a stream is opened again only then), and what runs once a
    // stream that carried something is open again.
    void setHooks(std::function<bool()> mayReopen, std::function<void()> reopened)
    {
        canReopen = std::move(mayReopen);
        onReopened = std::move(reopened);
    }
    // Told when a stream is refused as unauthenticated.
    void setWatch(std::shared_ptr<ControllerWatch> next) { watch = std::move(next); }

    // Nothing for a null queue or a stream that exists; a stream that cannot open (no stub) is
    // not kept, so a later start can open it. A stream whose handler bounds what it hands on
    // itself passes a `readAhead` of 0.
    template <class Request, class Reply>
    void start(std::unique_ptr<Grpc::AsyncClientStream<Request, Reply>>& stream, grpc::CompletionQueue* queue,
               typename Grpc::AsyncClientStream<Request, Reply>::Factory factory,
               typename Grpc::AsyncClientStream<Request, Reply>::Handler onMessage, const QString& name,
               int readAhead = ReadAhead)
    {
        if (!queue || stream)
            return;
        open(stream, queue, std::move(factory), std::move(onMessage), name,
             std::make_shared<Grpc::StreamBackoff>(backoffClock, limits()), readAhead);
    }

    // Stops and deletes a stream, and drops a reopening on its way; the stream's call outlives it
    // until gRPC is done with it.
    template <class Stream>
    void stop(std::unique_ptr<Stream>& stream)
    {
        if (!stream)
            return;
        backoffs.erase(stream->name());
        stream->stop();
        stream.reset();
    }

private:
    template <class Request, class Reply>
    void open(std::unique_ptr<Grpc::AsyncClientStream<Request, Reply>>& stream, grpc::CompletionQueue* queue,
              typename Grpc::AsyncClientStream<Request, Reply>::Factory factory,
              typename Grpc::AsyncClientStream<Request, Reply>::Handler onMessage, const QString& name,
              std::shared_ptr<Grpc::StreamBackoff> backoff, int readAhead)
    {
        using Stream = Grpc::AsyncClientStream<Request, Reply>;
        backoffs[name] = backoff;
        // Every message is a sign that the controller answers.
        const auto handler = [watch = watch, onMessage](Reply& reply) {
            if (watch)
                watch->lifeSign();
            onMessage(reply);
        };
        stream = std::make_unique<Stream>(queue, factory, handler, name);
        if (readAhead > 0)
            stream->setReadWindow(readAhead);
        QObject* timers = context.get();
        const auto ended = [this, &stream, queue, factory, onMessage, name, backoff, readAhead](bool reload,
                                                                                                  bool unavailable) {
            const QString& key = name;
            if (!stillEnded(key, backoff))
                return;
            const auto reopen = [this, &stream, queue, factory, onMessage, name, backoff, readAhead, reload] {
                stop(stream);
                open(stream, queue, factory, onMessage, name, backoff, readAhead);
                if (stream && reload && onReopened)
                    onReopened();
            };
            // The channel is not READY: the stream went with the link, not by the controller's doing.
            if (canReopen && !canReopen()) {
                backoff->cut();
                whenReady(key, backoff, reopen);
                return;
            }
            // A stream that stayed open a while, whose transport went: the channel may not have told
            // yet that it left READY; it is looked at again shortly, and the stream opens once it is
            // READY. One that went soon after it opened waits as any other end.
            if (unavailable && backoff->cut()) {
                const std::shared_ptr<Clock>& clock = backoff->timeSource();
                clock->callAt(clock->now() + ReadyPoll, context.get(),
                              [this, key, backoff, reopen] { whenReady(key, backoff, reopen); });
                return;
            }
            backoff->waitThen(context.get(), [this, key, backoff, reopen] {
                if (stillEnded(key, backoff))
                    whenReady(key, backoff, reopen);
            });
        };
        // The queue thread hands the end over; a stop waits for this handler, so it never runs
        // once the owner is gone. A stream the controller refuses (one it does not serve, or not
        // to this user) carried nothing, so its followers have nothing to reload; reloading at
        // every retry would also reset what an operator is editing.
        stream->setEndHandler([timers, ended, watch = watch](const grpc::Status& status) {
            const grpc::StatusCode code = status.error_code();
            if (code == grpc::StatusCode::UNAUTHENTICATED && watch)
                watch->reportUnauthenticated();
            const bool refused = code == grpc::StatusCode::UNIMPLEMENTED || code == grpc::StatusCode::PERMISSION_DENIED;
            const bool unavailable = code == grpc::StatusCode::UNAVAILABLE;
            if (unavailable && watch)
                watch->linkWent();
            QMetaObject::invokeMethod(
                timers, [ended, refused, unavailable] { ended(!refused, unavailable); }, Qt::QueuedConnection);
        });
        if (!stream->start()) {
            stream.reset();
            backoffs.erase(name);
            return;
        }
        backoff->opened();
    }

    // Opens the stream again at once when the channel is READY, or as soon as it is, unless it
    // was stopped or started afresh meanwhile.
    void whenReady(const QString& key, const std::shared_ptr<Grpc::StreamBackoff>& backoff, std::function<void()> reopen)
    {
        if (!stillEnded(key, backoff))
            return;
        if (!canReopen || canReopen()) {
            reopen();
            return;
        }
        const std::shared_ptr<Clock>& clock = backoff->timeSource();
        clock->callAt(clock->now() + ReadyPoll, context.get(),
                      [this, key, backoff, reopen] { whenReady(key, backoff, reopen); });
    }

    // The channel's figures, so that a test shortens them on its own channel.
    CallLimits limits() const { return watch ? watch->limits() : CallLimits(); }

    bool stillEnded(const QString& key, const std::shared_ptr<Grpc::StreamBackoff>& backoff) const
    {
        const auto found = backoffs.find(key);
        return found != backoffs.end() && found->second == backoff;
    }

    std::function<bool()> canReopen;
    std::function<void()> onReopened;
    std::shared_ptr<ControllerWatch> watch;
    std::shared_ptr<Clock> backoffClock = std::make_shared<SteadyClock>();
    // The back-off of each open stream, by the stream's name (one stream of a name per service).
    std::map<QString, std::shared_ptr<Grpc::StreamBackoff>> backoffs;
    // Timers and handed-over ends die with it, so none reaches an owner that is gone.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
};

} // namespace Zelvorin
