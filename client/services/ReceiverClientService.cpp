#include "services/ReceiverClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "receiver.grpc.pb.h"

#include <type_traits>

namespace Zelvorin {

using namespace Norvex::Receiver;
using Stub = GrpcService::Stub;
using StatusStream = Grpc::AsyncClientStream<StatusRequest, Norvex::Receiver::Status>;
using EventStream = Grpc::AsyncClientStream<EventRequest, Event>;

namespace {

// Every per-channel request names the tracking channel as the caller gave it.
template <class Request>
Request forChannel(int channel)
{
    Request request;
    request.set_channel(channel);
    return request;
}

template <class Request, class Value>
Request forChannel(int channel, void (Request::*setValue)(Value), std::common_type_t<Value> value)
{
    Request request = forChannel<Request>(channel);
    (request.*setValue)(value);
    return request;
}

// The receiver and mapping lists: every reply appended whole, in arrival order.
template <class Request, class Reply>
Core::Status appendAll(const ClientStub<GrpcService>& stub,
                       ClientStub<GrpcService>::ReaderMethod<Request, Reply> method, QList<Reply>& list)
{
    return stub.read(method, Request(), [&list](const Reply& reply, Core::Status&) {
        list.append(reply);
        return true;
    });
}

} // namespace

struct ReceiverClientServicePrivate
{
    explicit ReceiverClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    // Destroyed in reverse: the event stream, the status stream, then the stub.
    Common::ServiceManager* manager;
    ClientStub<GrpcService> stub;
    std::unique_ptr<StatusStream> statusStream;
    std::unique_ptr<EventStream> eventStream;
};

ReceiverClientService::ReceiverClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    qRegisterMetaType<Norvex::Receiver::Status>();
    qRegisterMetaType<Event>();
    qRegisterMetaType<GetChannelMappingReply>();
    qRegisterMetaType<GetReceiversReply>();
    qRegisterMetaType<GetDetectedReceiversReply>();
    d = std::make_unique<ReceiverClientServicePrivate>(manager);
}

ReceiverClientService::~ReceiverClientService() = default;

void ReceiverClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel));
}

void ReceiverClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    // The streams reuse their buffers for every read, so the signals carry copies.
    // clang-format off
    startStream(d->statusStream, queue, d->stub.streamFactory(&Stub::AsyncGetStatus),
                [this](Norvex::Receiver::Status& status) { emit statusReady(status); },
                QStringLiteral("Receiver Status"));
    startStream(d->eventStream, queue, d->stub.streamFactory(&Stub::AsyncGetEvents),
                [this](Event& event) { onEvent(event); }, QStringLiteral("Receiver Event"));
    // clang-format on
}

void ReceiverClientService::stopAsyncStreams()
{
    stopStream(d->statusStream);
    stopStream(d->eventStream);
}

Core::Status ReceiverClientService::getReceivers(QList<GetReceiversReply>& receivers)
{
    return appendAll(d->stub, &Stub::GetReceivers, receivers);
}

Core::Status ReceiverClientService::addReceiver(const QString& name, const QString& ip, QString& id)
{
    AddReceiverRequest request;
    request.set_ip(ip.toStdString());
    request.set_name(name.toStdString());
    return d->stub.call(&Stub::AddReceiver, request,
                        [&](const AddReceiverReply& reply) { id = QString::fromStdString(reply.id()); });
}

Core::Status ReceiverClientService::updateReceiver(const QString& id, const QString& name, const QString& ip)
{
    UpdateReceiverRequest request;
    request.set_id(id.toStdString());
    request.set_ip(ip.toStdString());
    request.set_name(name.toStdString());
    return d->stub.call(&Stub::UpdateReceiver, request);
}

Core::Status ReceiverClientService::removeReceiver(const QString& id)
{
    RemoveReceiverRequest request;
    request.set_id(id.toStdString());
    return d->stub.call(&Stub::RemoveReceiver, request);
}

// The status inside each mapping is not the list's business: every reply is kept.
Core::Status ReceiverClientService::getAllChannelMappings(QList<GetChannelMappingReply>& mappings)
{
    return appendAll(d->stub, &Stub::GetAllChannelMappings, mappings);
}

Core::Status ReceiverClientService::setChannelMapping(int channel, const QString& receiverId, Channel receiverChannel)
{
    SetChannelMappingRequest request = forChannel<SetChannelMappingRequest>(channel);
    request.set_receiverid(receiverId.toStdString());
    request.set_receiverchannel(receiverChannel);
    return d->stub.call(&Stub::SetChannelMapping, request);
}

Core::Status ReceiverClientService::zeroAgc(int channel)
{
    return d->stub.call(&Stub::ZeroAgc, forChannel<ZeroAgcRequest>(channel));
}

Core::Status ReceiverClientService::getFrequency(int channel, double& frequency)
{
    return d->stub.call(&Stub::GetFrequency, forChannel<GetFrequencyRequest>(channel),
                        [&](const GetFrequencyReply& reply) { frequency = reply.frequency(); });
}

Core::Status ReceiverClientService::setFrequency(int channel, double frequency)
{
    return d->stub.call(&Stub::SetFrequency, forChannel(channel, &SetFrequencyRequest::set_frequency, frequency));
}

Core::Status ReceiverClientService::getModulation(int channel, Modulation& modulation)
{
    return d->stub.call(&Stub::GetModulation, forChannel<GetModulationRequest>(channel),
                        [&](const GetModulationReply& reply) { modulation = reply.modulation(); });
}

Core::Status ReceiverClientService::setModulation(int channel, Modulation modulation)
{
    return d->stub.call(&Stub::SetModulation, forChannel(channel, &SetModulationRequest::set_modulation, modulation));
}

Core::Status ReceiverClientService::getBitRate(int channel, double& rate)
{
    return d->stub.call(&Stub::GetBitRate, forChannel<GetBitRateRequest>(channel),
                        [&](const GetBitRateReply& reply) { rate = reply.rate(); });
}

Core::Status ReceiverClientService::setBitRate(int channel, double rate)
{
    return d->stub.call(&Stub::SetBitRate, forChannel(channel, &SetBitRateRequest::set_rate, rate));
}

Core::Status ReceiverClientService::getIfFilterMode(int channel, IfFilterMode& mode)
{
    return d->stub.call(&Stub::GetIfFilterMode, forChannel<GetIfFilterModeRequest>(channel),
                        [&](const GetIfFilterModeReply& reply) { mode = reply.mode(); });
}

Core::Status ReceiverClientService::setIfFilterMode(int channel, IfFilterMode mode)
{
    return d->stub.call(&Stub::SetIfFilterMode, forChannel(channel, &SetIfFilterModeRequest::set_mode, mode));
}

Core::Status ReceiverClientService::getSupportedIfFilterBandwidths(int channel, QList<double>& bandwidths)
{
    return d->stub.call(&Stub::GetSupportedIfFilterBandwidths,
                        forChannel<GetSupportedIfFilterBandwidthsRequest>(channel),
                        [&](const GetSupportedIfFilterBandwidthsReply& reply) {
                            bandwidths = QList<double>(reply.bandwidths().begin(), reply.bandwidths().end());
                        });
}

Core::Status ReceiverClientService::getIfFilterBandwidth(int channel, double& bandwidth)
{
    return d->stub.call(&Stub::GetIfFilterBandwidth, forChannel<GetIfFilterBandwidthRequest>(channel),
                        [&](const GetIfFilterBandwidthReply& reply) { bandwidth = reply.bandwidth(); });
}

Core::Status ReceiverClientService::setIfFilterBandwidth(int channel, double bandwidth)
{
    return d->stub.call(&Stub::SetIfFilterBandwidth,
                        forChannel(channel, &SetIfFilterBandwidthRequest::set_bandwidth, bandwidth));
}

Core::Status ReceiverClientService::getAgcScale(int channel, double& scale)
{
    return d->stub.call(&Stub::GetAgcScale, forChannel<GetAgcScaleRequest>(channel),
                        [&](const GetAgcScaleReply& reply) { scale = reply.scale(); });
}

Core::Status ReceiverClientService::setAgcScale(int channel, double scale)
{
    return d->stub.call(&Stub::SetAgcScale, forChannel(channel, &SetAgcScaleRequest::set_scale, scale));
}

Core::Status ReceiverClientService::applySettings(int channel)
{
    return d->stub.call(&Stub::ApplySettings, forChannel<ApplySettingsRequest>(channel));
}

// Changed receiver settings are not announced to the client: it reads them again.
void ReceiverClientService::onEvent(Event event)
{
    switch (event.type()) {
    case Event::DetectedReceiverAdded: {
        const GetDetectedReceiversReply& detected = event.detectedreceiver();
        emit detectedReceiverAdded(QString::fromStdString(detected.ip()), QString::fromStdString(detected.model()),
                                   QString::fromStdString(detected.alias()));
        break;
    }
    case Event::DetectedReceiverRemoved:
        emit detectedReceiverRemoved(QString::fromStdString(event.detectedreceiver().ip()));
        break;
    case Event::ReceiverAdded:
        emit receiverAdded(event.receiver());
        break;
    case Event::ReceiverUpdated:
        emit receiverUpdated(event.receiver());
        break;
    case Event::ReceiverRemoved:
        emit receiverRemoved(event.receiver());
        break;
    case Event::ChannelMappingChanged:
        emit channelMapChanged(event.channelmapping());
        break;
    default:
        break;
    }
}

} // namespace Zelvorin
