#pragma once

#include "connection/AsyncClientStream.h"

#include <atomic>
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
    virtual ~IClientService() = default;

    // Makes the stub for the channel; a null channel drops it.
    virtual void setChannel(std::shared_ptr<grpc::Channel> channel) = 0;
    // Opens the service's server streams on the queue; nothing for a null queue or open streams.
    virtual void startAsyncStreams(grpc::CompletionQueue* queue) = 0;
    virtual void stopAsyncStreams() = 0;

    // Streams opened from now on add one to `counter` when they end without being stopped, so
    // the channel learns of a controller that dropped them while its state still reads READY.
    void setStreamEndCounter(std::shared_ptr<std::atomic_int> counter) { endedStreams = std::move(counter); }

protected:
    // Messages a stream reads ahead of the GUI thread; the controller waits beyond that.
    static constexpr int ReadAhead = 256;

    // The one way a service opens a stream: nothing for a null queue or a stream that exists;
    // a stream that cannot open (no stub) is not kept, so a later start can open it. A stream
    // whose handler bounds what it hands on itself passes a `readAhead` of 0.
    template <class Request, class Reply>
    void startStream(std::unique_ptr<Grpc::AsyncClientStream<Request, Reply>>& stream, grpc::CompletionQueue* queue,
                     typename Grpc::AsyncClientStream<Request, Reply>::Factory factory,
                     typename Grpc::AsyncClientStream<Request, Reply>::Handler onMessage, const QString& name,
                     int readAhead = ReadAhead)
    {
        if (!queue || stream)
            return;
        stream = std::make_unique<Grpc::AsyncClientStream<Request, Reply>>(queue, std::move(factory),
                                                                           std::move(onMessage), name);
        if (readAhead > 0)
            stream->setReadWindow(readAhead);
        if (endedStreams)
            stream->setEndHandler([counter = endedStreams] { ++*counter; });
        if (!stream->start())
            stream.reset();
    }

    // Stops and deletes a stream; the stream's call outlives it until gRPC is done with it.
    template <class Stream>
    static void stopStream(std::unique_ptr<Stream>& stream)
    {
        if (!stream)
            return;
        stream->stop();
        stream.reset();
    }

private:
    std::shared_ptr<std::atomic_int> endedStreams;
};

} // namespace Zelvorin
