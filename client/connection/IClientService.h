#pragma once

#include <functional>
#include <memory>

namespace grpc {
class Channel;
class CompletionQueue;
} // namespace grpc

namespace Zelvorin {

class ControllerWatch;

// What the channel needs of every client service: a stub for its channel and its streams.
class IClientService
{
public:
    // What the channel gives a service before any stub: the watch its calls share, and how a
    // stream the controller ended comes back (both functions run on the GUI thread).
    struct ChannelLink
    {
        std::shared_ptr<ControllerWatch> watch;
        // Whether the channel is READY; a stream is opened again only then.
        std::function<bool()> mayReopen;
        // A stream of this service is open again, so what follows it reloads.
        std::function<void()> reopened;
    };

    virtual ~IClientService() = default;

    virtual void setLink(ChannelLink link) = 0;
    // Makes the stub for the channel; a null channel drops it.
    virtual void setChannel(std::shared_ptr<grpc::Channel> channel) = 0;
    // Opens the service's server streams on the queue; nothing for a null queue or open streams.
    virtual void startAsyncStreams(grpc::CompletionQueue* queue) = 0;
    virtual void stopAsyncStreams() = 0;
};

} // namespace Zelvorin
