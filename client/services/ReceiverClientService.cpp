/*
 * Carries out receiver management and per-channel receiver settings as gRPC calls on one stub, and
 * passes two server streams on as signals. Calls for a channel build their request with
 * forChannel, and lists sent as a stream of replies are collected by appendAll. Status messages go
 * straight from their stream to a signal, while events pass through onEvent, which picks the
 * signal by type. Both streams take their factories from the stub, so setChannel has to come
 * before startAsyncStreams.
 */
#include "services/ReceiverClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "receiver.grpc.pb.h"

#include <type_traits>

namespace Zelvorin {

namespace ReceiverRpc = Norvex::Receiver;
using ReceiverStub = ReceiverRpc::GrpcService::Stub;
using ReceiverStatusStream = Grpc::AsyncClientStream<ReceiverRpc::StatusRequest, ReceiverRpc::Status>;
using ReceiverEventStream = Grpc::AsyncClientStream<ReceiverRpc::EventRequest, ReceiverRpc::Event>;

namespace {

// Every per-channel request names the tracking channel as the caller gave it.
template <class Request>
Request forChannel(int channel)
{
    // Nothing else is set, so a request with more fields than the channel is completed by its
    // caller, as in setChannelMapping.
    Request request;
    request.set_channel(channel);
    return request;
}

// Builds a request of the channel and one value. Request and Value are both deduced from the
// setter alone: common_type_t keeps the last argument out of deduction, so it is simply converted
// to the setter's type. forChannel(2, &ReceiverRpc::SetFrequencyRequest::set_frequency, 100) thus
// gives a SetFrequencyRequest with channel 2 and frequency 100.0, although 100 is an int.
template <class Request, class Value>
Request forChannel(int channel, void (Request::*setValue)(Value), std::common_type_t<Value> value)
{
    Request request = forChannel<Request>(channel);
    (request.*setValue)(value);
    return request;
}

// The receiver and mapping lists: every reply appended whole, in arrival order.
template <class Request, class Reply>
Core::Status appendAll(const ClientStub<ReceiverRpc::GrpcService>& stub,
                       ClientStub<ReceiverRpc::GrpcService>::ReaderMethod<Request, Reply> method, QList<Reply>& list)
{
    // Each reply is added as it arrives and the list is not emptied first. If two replies come in
    // before the stream fails, those two stay in the list, so callers check the status before
    // relying on it being complete.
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
    ClientStub<ReceiverRpc::GrpcService> stub;
    // Status and events have separate streams, as each carries its own message type and has its
    // own stub method.
    std::unique_ptr<ReceiverStatusStream> statusStream;
    std::unique_ptr<ReceiverEventStream> eventStream;
};

ReceiverClientService::ReceiverClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    // The message types need to be known to Qt's meta-type system so that signals carrying them
    // can be queued to another thread.
    qRegisterMetaType<ReceiverRpc::Status>();
    qRegisterMetaType<ReceiverRpc::Event>();
    qRegisterMetaType<ReceiverRpc::GetChannelMappingReply>();
    qRegisterMetaType<ReceiverRpc::GetReceiversReply>();
    qRegisterMetaType<ReceiverRpc::GetDetectedReceiversReply>();
    d = std::make_unique<ReceiverClientServicePrivate>(manager);
}

// Has to be defined after the private struct, because destroying the unique_ptr needs the complete
// type.
ReceiverClientService::~ReceiverClientService() = default;

void ReceiverClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel), watch());
}

void ReceiverClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    // The streams reuse their buffers for every read, so the signals carry copies.
    // clang-format off
    startStream(d->statusStream, queue, d->stub.streamFactory(&ReceiverStub::AsyncGetStatus),
                [this](ReceiverRpc::Status& status) { emit statusReady(status); },
                QStringLiteral("Receiver Status"));
    // Runs on the same completion queue as the status stream; the two are told apart by their own
    // stream objects and names.
    startStream(d->eventStream, queue, d->stub.streamFactory(&ReceiverStub::AsyncGetEvents),
                [this](ReceiverRpc::Event& event) { onEvent(event); }, QStringLiteral("Receiver Event"));
    // clang-format on
}

void ReceiverClientService::stopAsyncStreams()
{
    // Both are stopped here since startAsyncStreams starts both; a stream added there needs its
    // counterpart here.
    stopStream(d->statusStream);
    stopStream(d->eventStream);
}

Core::Status ReceiverClientService::getReceivers(QList<ReceiverRpc::GetReceiversReply>& receivers)
{
    // The request type is deduced from the method pointer and the reply type has to match the
    // list's elements.
    return appendAll(d->stub, &ReceiverStub::GetReceivers, receivers);
}

// id is an output: the controller assigns it and returns it in the reply. Keep it for
// updateReceiver and removeReceiver, which find the receiver by id and not by name or address.
Core::Status ReceiverClientService::addReceiver(const QString& name, const QString& ip, QString& id)
{
    ReceiverRpc::AddReceiverRequest request;
    request.set_ip(ip.toStdString());
    request.set_name(name.toStdString());
    return d->stub.call(&ReceiverStub::AddReceiver, request,
                        [&](const ReceiverRpc::AddReceiverReply& reply) { id = QString::fromStdString(reply.id()); });
}

Core::Status ReceiverClientService::updateReceiver(const QString& id, const QString& name, const QString& ip)
{
    ReceiverRpc::UpdateReceiverRequest request;
    // The id selects the receiver, while name and ip are its new values. Both are set on each
    // call, so a caller changing one passes the present value of the other.
    request.set_id(id.toStdString());
    request.set_ip(ip.toStdString());
    request.set_name(name.toStdString());
    return d->stub.call(&ReceiverStub::UpdateReceiver, request);
}

Core::Status ReceiverClientService::removeReceiver(const QString& id)
{
    ReceiverRpc::RemoveReceiverRequest request;
    request.set_id(id.toStdString());
    return d->stub.call(&ReceiverStub::RemoveReceiver, request);
}

// The status inside each mapping is not the list's business: every reply is kept.
Core::Status ReceiverClientService::getAllChannelMappings(QList<ReceiverRpc::GetChannelMappingReply>& mappings)
{
    return appendAll(d->stub, &ReceiverStub::GetAllChannelMappings, mappings);
}

Core::Status ReceiverClientService::setChannelMapping(int channel, const QString& receiverId,
                                                      ReceiverRpc::Channel receiverChannel)
{
    // Two different channels meet here: the int is the tracking channel and the enum is the
    // channel on the receiver it is mapped to. Two more fields follow the channel, so the
    // single-value forChannel does not fit.
    ReceiverRpc::SetChannelMappingRequest request = forChannel<ReceiverRpc::SetChannelMappingRequest>(channel);
    request.set_receiverid(receiverId.toStdString());
    request.set_receiverchannel(receiverChannel);
    return d->stub.call(&ReceiverStub::SetChannelMapping, request);
}

Core::Status ReceiverClientService::zeroAgc(int channel)
{
    return d->stub.call(&ReceiverStub::ZeroAgc, forChannel<ReceiverRpc::ZeroAgcRequest>(channel));
}

Core::Status ReceiverClientService::getFrequency(int channel, double& frequency)
{
    // The getters below follow this pattern: the request type is named because it cannot be
    // deduced, and the lambda copies the one field into the caller's variable.
    return d->stub.call(&ReceiverStub::GetFrequency, forChannel<ReceiverRpc::GetFrequencyRequest>(channel),
                        [&](const ReceiverRpc::GetFrequencyReply& reply) { frequency = reply.frequency(); });
}

Core::Status ReceiverClientService::setFrequency(int channel, double frequency)
{
    // The setter pointer decides both the request type and the value type, so it must belong to
    // the request that SetFrequency takes; a setter of another request does not compile.
    return d->stub.call(&ReceiverStub::SetFrequency,
                        forChannel(channel, &ReceiverRpc::SetFrequencyRequest::set_frequency, frequency));
}

Core::Status ReceiverClientService::getModulation(int channel, ReceiverRpc::Modulation& modulation)
{
    return d->stub.call(&ReceiverStub::GetModulation, forChannel<ReceiverRpc::GetModulationRequest>(channel),
                        [&](const ReceiverRpc::GetModulationReply& reply) { modulation = reply.modulation(); });
}

Core::Status ReceiverClientService::setModulation(int channel, ReceiverRpc::Modulation modulation)
{
    // The same helper works for enums, where Value becomes the protobuf enum type.
    return d->stub.call(&ReceiverStub::SetModulation,
                        forChannel(channel, &ReceiverRpc::SetModulationRequest::set_modulation, modulation));
}

Core::Status ReceiverClientService::getBitRate(int channel, double& rate)
{
    return d->stub.call(&ReceiverStub::GetBitRate, forChannel<ReceiverRpc::GetBitRateRequest>(channel),
                        [&](const ReceiverRpc::GetBitRateReply& reply) { rate = reply.rate(); });
}

Core::Status ReceiverClientService::setBitRate(int channel, double rate)
{
    return d->stub.call(&ReceiverStub::SetBitRate,
                        forChannel(channel, &ReceiverRpc::SetBitRateRequest::set_rate, rate));
}

Core::Status ReceiverClientService::getIfFilterMode(int channel, ReceiverRpc::IfFilterMode& mode)
{
    return d->stub.call(&ReceiverStub::GetIfFilterMode, forChannel<ReceiverRpc::GetIfFilterModeRequest>(channel),
                        [&](const ReceiverRpc::GetIfFilterModeReply& reply) { mode = reply.mode(); });
}

Core::Status ReceiverClientService::setIfFilterMode(int channel, ReceiverRpc::IfFilterMode mode)
{
    return d->stub.call(&ReceiverStub::SetIfFilterMode,
                        forChannel(channel, &ReceiverRpc::SetIfFilterModeRequest::set_mode, mode));
}

Core::Status ReceiverClientService::getSupportedIfFilterBandwidths(int channel, QList<double>& bandwidths)
{
    return d->stub.call(&ReceiverStub::GetSupportedIfFilterBandwidths,
                        forChannel<ReceiverRpc::GetSupportedIfFilterBandwidthsRequest>(channel),
                        [&](const ReceiverRpc::GetSupportedIfFilterBandwidthsReply& reply) {
                            // Replaces the caller's list instead of appending to it, unlike the
                            // streamed lists: the values arrive together in one reply. A reply
                            // without bandwidths leaves the list empty.
                            bandwidths = QList<double>(reply.bandwidths().begin(), reply.bandwidths().end());
                        });
}

Core::Status ReceiverClientService::getIfFilterBandwidth(int channel, double& bandwidth)
{
    return d->stub.call(&ReceiverStub::GetIfFilterBandwidth,
                        forChannel<ReceiverRpc::GetIfFilterBandwidthRequest>(channel),
                        [&](const ReceiverRpc::GetIfFilterBandwidthReply& reply) { bandwidth = reply.bandwidth(); });
}

Core::Status ReceiverClientService::setIfFilterBandwidth(int channel, double bandwidth)
{
    // The value is sent as given; it is not compared here with what getSupportedIfFilterBandwidths
    // returned.
    return d->stub.call(&ReceiverStub::SetIfFilterBandwidth,
                        forChannel(channel, &ReceiverRpc::SetIfFilterBandwidthRequest::set_bandwidth, bandwidth));
}

Core::Status ReceiverClientService::getAgcScale(int channel, double& scale)
{
    return d->stub.call(&ReceiverStub::GetAgcScale, forChannel<ReceiverRpc::GetAgcScaleRequest>(channel),
                        [&](const ReceiverRpc::GetAgcScaleReply& reply) { scale = reply.scale(); });
}

Core::Status ReceiverClientService::setAgcScale(int channel, double scale)
{
    return d->stub.call(&ReceiverStub::SetAgcScale,
                        forChannel(channel, &ReceiverRpc::SetAgcScaleRequest::set_scale, scale));
}

Core::Status ReceiverClientService::applySettings(int channel)
{
    // Only the channel travels with this call. No settings are passed along, so the values
    // themselves have to be sent with the setters.
    return d->stub.call(&ReceiverStub::ApplySettings, forChannel<ReceiverRpc::ApplySettingsRequest>(channel));
}

// Changed receiver settings are not announced to the client: it reads them again.
void ReceiverClientService::onEvent(ReceiverRpc::Event event)
{
    // The event was taken by value, so the references used below point into this method's own
    // copy.
    switch (event.type()) {
    case ReceiverRpc::Event::DetectedReceiverAdded: {
        // The braces limit this reference to its case, since the following labels may not jump
        // past its initialization.
        const ReceiverRpc::GetDetectedReceiversReply& detected = event.detectedreceiver();
        emit detectedReceiverAdded(QString::fromStdString(detected.ip()), QString::fromStdString(detected.model()),
                                   QString::fromStdString(detected.alias()));
        break;
    }
    case ReceiverRpc::Event::DetectedReceiverRemoved:
        // The address is the only detail passed on, so a listener has to find the entry to remove
        // by it.
        emit detectedReceiverRemoved(QString::fromStdString(event.detectedreceiver().ip()));
        break;
    case ReceiverRpc::Event::ReceiverAdded:
        // Added, updated and removed receivers are all sent as the type getReceivers collects, so
        // a listener can handle list entries and events alike.
        emit receiverAdded(event.receiver());
        break;
    case ReceiverRpc::Event::ReceiverUpdated:
        emit receiverUpdated(event.receiver());
        break;
    case ReceiverRpc::Event::ReceiverRemoved:
        emit receiverRemoved(event.receiver());
        break;
    case ReceiverRpc::Event::ChannelMappingChanged:
        // Carries the same message type as getAllChannelMappings.
        emit channelMapChanged(event.channelmapping());
        break;
    // Event types without a signal end here and are dropped.
    default:
        break;
    }
}

} // namespace Zelvorin
