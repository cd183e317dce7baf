#include "services/ScopeClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientReaders.h"
#include "services/ClientStub.h"

#include "scope.grpc.pb.h"

#include <QDebug>

#include <cmath>

namespace Zelvorin {

using namespace Norvex::Scope;
using Stub = GrpcService::Stub;
using EventStream = Grpc::AsyncClientStream<EventRequest, Event>;
using DataStream = Grpc::AsyncClientStream<GetDataRequest, GetDataReply>;

struct ScopeClientServicePrivate
{
    explicit ScopeClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    ~ScopeClientServicePrivate()
    {
        dataStream.reset();
        eventStream.reset();
    }

    Common::ServiceManager* manager;
    ClientStub<GrpcService> stub;
    std::unique_ptr<EventStream> eventStream;
    std::unique_ptr<DataStream> dataStream;
};

ScopeClientService::ScopeClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    qRegisterMetaType<GetDataReply>();
    d = std::make_unique<ScopeClientServicePrivate>(manager);
}

ScopeClientService::~ScopeClientService() = default;

void ScopeClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel));
}

void ScopeClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    // clang-format off
    startStream(d->eventStream, queue, d->stub.streamFactory(&Stub::AsyncGetEvents),
                [this](Event& event) { onEvent(event); }, QStringLiteral("Scope Event"));
    startStream(d->dataStream, queue, d->stub.streamFactory(&Stub::AsyncGetData),
                [this](GetDataReply& data) { onData(data); }, QStringLiteral("Scope Data"));
    // clang-format on
}

void ScopeClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
    stopStream(d->dataStream);
}

void ScopeClientService::onEvent(Event event)
{
    switch (event.type()) {
    case Event::Started:
        emit onRunningChanged(true);
        break;
    case Event::Stopped:
        emit onRunningChanged(false);
        break;
    case Event::ChannelChanged:
        emit onChannelChanged(event.activechannel().id());
        break;
    default:
        break;
    }
}

void ScopeClientService::onData(GetDataReply data)
{
    for (const ChannelData& channel : data.channel()) {
        // Receivers divide by the rate to space the samples.
        if (!std::isfinite(channel.rate()) || channel.rate() <= 0.0) {
            qWarning() << "Scope samples of channel" << channel.id() << "dropped: rate" << channel.rate();
            continue;
        }
        emit onChannelData(channel.id(), channel.rate(),
                           QList<double>(channel.samples().begin(), channel.samples().end()));
    }
}

Core::Status ScopeClientService::getChannels(QList<QString>& channels)
{
    return readChannelNames(d->stub, &Stub::GetChannels, GetChannelsRequest(), channels);
}

Core::Status ScopeClientService::getActiveChannel(int32_t& id, QString& name)
{
    return readActiveChannel(d->stub, &Stub::GetActiveChannel, GetActiveChannelRequest(), id, name);
}

Core::Status ScopeClientService::setActiveChannel(int id)
{
    SetActiveChannelRequest request;
    request.set_id(id);
    return d->stub.call(&Stub::SetActiveChannel, request);
}

Core::Status ScopeClientService::isSamplingRunning(bool& running)
{
    return d->stub.call(&Stub::IsRunning, IsRunningRequest(), [&](const auto& reply) { running = reply.running(); });
}

Core::Status ScopeClientService::StartSampling()
{
    return d->stub.call(&Stub::StartSampling, StartSamplingRequest());
}

Core::Status ScopeClientService::StopSampling()
{
    return d->stub.call(&Stub::StopSampling, StopSamplingRequest());
}

} // namespace Zelvorin
