/*
 * Turns two server streams into Qt signals and sends the scope's requests through the same stub.
 * setChannel gives that stub its channel; startAsyncStreams takes both stream factories from it,
 * and the stream callbacks hand each message to onEvent or onData, which emit the signals. The
 * request methods return a status and write results into reference parameters, while changes in
 * running state or active channel are signalled only when the event stream reports them.
 */
#include "services/ScopeClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientReaders.h"
#include "services/ClientStub.h"

#include "scope.grpc.pb.h"

#include <QDebug>

#include <cmath>

namespace Zelvorin {

namespace ScopeRpc = Norvex::Scope;
using ScopeStub = ScopeRpc::GrpcService::Stub;
using ScopeEventStream = Grpc::AsyncClientStream<ScopeRpc::EventRequest, ScopeRpc::Event>;
using ScopeDataStream = Grpc::AsyncClientStream<ScopeRpc::GetDataRequest, ScopeRpc::GetDataReply>;

struct ScopeClientServicePrivate
{
    explicit ScopeClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    ~ScopeClientServicePrivate()
    {
        // Both streams are made through the stub's factories, so they end here while the stub
        // member still exists.
        dataStream.reset();
        eventStream.reset();
    }

    Common::ServiceManager* manager;
    ClientStub<ScopeRpc::GrpcService> stub;
    std::unique_ptr<ScopeEventStream> eventStream;
    std::unique_ptr<ScopeDataStream> dataStream;
};

ScopeClientService::ScopeClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    qRegisterMetaType<ScopeRpc::GetDataReply>();
    d = std::make_unique<ScopeClientServicePrivate>(manager);
}

// Defaulted here and not in the header, because unique_ptr can delete the private struct only
// where its full definition is known.
ScopeClientService::~ScopeClientService() = default;

void ScopeClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel), watch());
}

// The callbacks hold a bare `this`, so the streams must not outlive the service; stopAsyncStreams
// ends them earlier.
void ScopeClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    // clang-format off
    startStream(d->eventStream, queue, d->stub.streamFactory(&ScopeStub::AsyncGetEvents),
                [this](ScopeRpc::Event& event) { onEvent(event); }, QStringLiteral("Scope Event"));
    startStream(d->dataStream, queue, d->stub.streamFactory(&ScopeStub::AsyncGetData),
                [this](ScopeRpc::GetDataReply& data) { onData(data); }, QStringLiteral("Scope Data"));
    // clang-format on
}

void ScopeClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
    stopStream(d->dataStream);
}

void ScopeClientService::onEvent(ScopeRpc::Event event)
{
    switch (event.type()) {
    case ScopeRpc::Event::Started:
        emit onRunningChanged(true);
        break;
    case ScopeRpc::Event::Stopped:
        emit onRunningChanged(false);
        break;
    case ScopeRpc::Event::ChannelChanged:
        emit onChannelChanged(event.activechannel().id());
        break;
    default:
        break;
    }
}

void ScopeClientService::onData(ScopeRpc::GetDataReply data)
{
    // A bad rate drops only its own channel: rates 1000, 0 and 500 give a signal, a warning and a
    // signal. The isfinite test is needed as well, since NaN and positive infinity both compare
    // false against `<= 0.0`.
    for (const ScopeRpc::ChannelData& channel : data.channel()) {
        // Receivers divide by the rate to space the samples.
        if (!std::isfinite(channel.rate()) || channel.rate() <= 0.0) {
            qWarning() << "Scope samples of channel" << channel.id() << "dropped: rate" << channel.rate();
            continue;
        }
        // The samples are copied into a list of their own, so receivers do not depend on the
        // protobuf message.
        emit onChannelData(channel.id(), channel.rate(),
                           QList<double>(channel.samples().begin(), channel.samples().end()));
    }
}

Core::Status ScopeClientService::getChannels(QList<QString>& channels)
{
    return readChannelNames(d->stub, &ScopeStub::GetChannels, ScopeRpc::GetChannelsRequest(), channels);
}

Core::Status ScopeClientService::getActiveChannel(int32_t& id, QString& name)
{
    return readActiveChannel(d->stub, &ScopeStub::GetActiveChannel, ScopeRpc::GetActiveChannelRequest(), id, name);
}

// Emits nothing itself; onChannelChanged follows from a ChannelChanged event in onEvent.
Core::Status ScopeClientService::setActiveChannel(int id)
{
    ScopeRpc::SetActiveChannelRequest request;
    request.set_id(id);
    return d->stub.call(&ScopeStub::SetActiveChannel, request);
}

Core::Status ScopeClientService::isSamplingRunning(bool& running)
{
    // `running` is written only in the reply handler, so check the returned status before using
    // it.
    return d->stub.call(&ScopeStub::IsRunning, ScopeRpc::IsRunningRequest(),
                        [&](const auto& reply) { running = reply.running(); });
}

Core::Status ScopeClientService::StartSampling()
{
    return d->stub.call(&ScopeStub::StartSampling, ScopeRpc::StartSamplingRequest());
}

Core::Status ScopeClientService::StopSampling()
{
    return d->stub.call(&ScopeStub::StopSampling, ScopeRpc::StopSamplingRequest());
}

} // namespace Zelvorin
