/*
 * Carries antenna feed settings between the client and the controller over gRPC. A getter or
 * setter builds a request, hands it to the shared stub and returns the resulting status; getters
 * fill their out parameter from the reply. The band table arrives as a stream of replies read
 * within one call, while changes arrive on a separate long-lived event stream and leave as
 * signals. The channel has to be set before the streams are started, because the event stream is
 * opened through the stub.
 */
#include "services/FeedClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "feed.grpc.pb.h"

#include <type_traits>

namespace Zelvorin {

namespace FeedRpc = Norvex::Feed;
using FeedStub = FeedRpc::GrpcService::Stub;
using FeedEventStream = Grpc::AsyncClientStream<FeedRpc::EventRequest, FeedRpc::Event>;

namespace {

// Every request but the band deletion names its feed.
template <class Request>
Request forFeed(Zelvorin::Feed feed)
{
    // Fields other than the feed stay at their protobuf defaults, so a caller with more to send
    // has to set it afterwards or use the overload below.
    Request request;
    request.set_feed(feed);
    return request;
}

// Request and Value are both deduced from the setter pointer. Wrapping the last parameter in
// common_type_t keeps it out of deduction, so the argument simply converts to the setter's type;
// deduced from both places, a setter taking one integer type and an argument of another would not
// compile.
template <class Request, class Value>
Request forFeed(Zelvorin::Feed feed, void (Request::*setValue)(Value), std::common_type_t<Value> value)
{
    // With one argument and an explicit Request, this picks the overload above, so the feed is set
    // in one place.
    Request request = forFeed<Request>(feed);
    (request.*setValue)(value);
    return request;
}

} // namespace

// Kept out of the header so that users of the service need neither the generated gRPC stub nor the
// stream template.
struct FeedClientServicePrivate
{
    explicit FeedClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    // Destroyed in reverse: the event stream before the stub.
    Common::ServiceManager* manager;
    ClientStub<FeedRpc::GrpcService> stub;
    // Null while no stream is open. The base class keys the back-off by this pointer's address and
    // its reopening writes through it, so the member has to stay at one address; the
    // heap-allocated struct gives it that.
    std::unique_ptr<FeedEventStream> eventStream;
};

FeedClientService::FeedClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    // Registered so that these types can be carried as arguments of queued signal connections,
    // where Qt has to copy them into an event.
    qRegisterMetaType<FeedRpc::Event>();
    qRegisterMetaType<Zelvorin::Feed>();
    qRegisterMetaType<Zelvorin::FeedType>();
    qRegisterMetaType<FrequencyBand>();
    // The other methods dereference this without a check, so it has to exist before the
    // constructor returns.
    d = std::make_unique<FeedClientServicePrivate>(manager);
}

// Defaulted here because deleting the private struct needs its full definition, which the header
// only forward-declares.
FeedClientService::~FeedClientService() = default;

void FeedClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel), watch());
}

// A second start while the stream is open changes nothing, and neither does a null queue. If the
// controller ends the stream, the base class opens it again after a back-off with the same factory
// and handler, so nothing here has to restart it.
void FeedClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    // The stream reuses its buffer for every read, so the handler gets a copy.
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&FeedStub::AsyncGetEvents),
        [this](FeedRpc::Event& event) { onEvent(event); }, QStringLiteral("Feed"));
}

void FeedClientService::stopAsyncStreams()
{
    // Also cancels a reopening that is waiting for its back-off, which matters even when the
    // pointer is already null.
    stopStream(d->eventStream);
}

Core::Status FeedClientService::getEnable(Zelvorin::Feed feed, bool& enable)
{
    // The lambda writes through a reference to the caller's variable. Callers should look at the
    // returned status before using the value, as a call without a reply leaves it untouched.
    return d->stub.call(&FeedStub::GetEnable, forFeed<FeedRpc::GetEnableRequest>(feed),
                        [&](const FeedRpc::GetEnableReply& reply) { enable = reply.enable(); });
}

Core::Status FeedClientService::setEnable(Zelvorin::Feed feed, bool enable)
{
    // Request needs no explicit name here, because the setter pointer already says which message
    // to build.
    return d->stub.call(&FeedStub::SetEnable, forFeed(feed, &FeedRpc::SetEnableRequest::set_enable, enable));
}

Core::Status FeedClientService::getType(Zelvorin::Feed feed, FeedType& type)
{
    return d->stub.call(&FeedStub::GetType, forFeed<FeedRpc::GetTypeRequest>(feed),
                        [&](const FeedRpc::GetTypeReply& reply) { type = reply.type(); });
}

Core::Status FeedClientService::setType(Zelvorin::Feed feed, FeedType type)
{
    return d->stub.call(&FeedStub::SetType, forFeed(feed, &FeedRpc::SetTypeRequest::set_type, type));
}

Core::Status FeedClientService::getMode(Zelvorin::Feed feed, FeedRpc::Mode& mode)
{
    return d->stub.call(&FeedStub::GetMode, forFeed<FeedRpc::GetModeRequest>(feed),
                        [&](const FeedRpc::GetModeReply& reply) { mode = reply.mode(); });
}

Core::Status FeedClientService::setMode(Zelvorin::Feed feed, FeedRpc::Mode mode)
{
    return d->stub.call(&FeedStub::SetMode, forFeed(feed, &FeedRpc::SetModeRequest::set_mode, mode));
}

Core::Status FeedClientService::getScanFrequency(Zelvorin::Feed feed, quint32& frequency)
{
    return d->stub.call(&FeedStub::GetScanFrequency, forFeed<FeedRpc::GetScanFrequencyRequest>(feed),
                        [&](const FeedRpc::GetScanFrequencyReply& reply) { frequency = reply.frequency(); });
}

Core::Status FeedClientService::setScanFrequency(Zelvorin::Feed feed, quint32 freq)
{
    // For F_Feed1 and 50 this sends a request with feed F_Feed1 and frequency 50. The value goes
    // out as given, with no range check on this side.
    return d->stub.call(&FeedStub::SetScanFrequency,
                        forFeed(feed, &FeedRpc::SetScanFrequencyRequest::set_frequency, freq));
}

Core::Status FeedClientService::getLinesSwap(Zelvorin::Feed feed, bool& swap)
{
    return d->stub.call(&FeedStub::GetLinesSwap, forFeed<FeedRpc::GetLinesSwapRequest>(feed),
                        [&](const FeedRpc::GetLinesSwapReply& reply) { swap = reply.swap(); });
}

Core::Status FeedClientService::setLinesSwap(Zelvorin::Feed feed, bool swap)
{
    return d->stub.call(&FeedStub::SetLinesSwap, forFeed(feed, &FeedRpc::SetLinesSwapRequest::set_swap, swap));
}

Core::Status FeedClientService::getLineInvert(Zelvorin::Feed feed, int line, bool& invert)
{
    // Unlike the other getters, this one needs a second key, so the line number travels in the
    // request beside the feed.
    return d->stub.call(&FeedStub::GetLineInvert, forFeed(feed, &FeedRpc::GetLineInvertRequest::set_line, line),
                        [&](const FeedRpc::GetLineInvertReply& reply) { invert = reply.invert(); });
}

Core::Status FeedClientService::setLineInvert(Zelvorin::Feed feed, int line, bool invert)
{
    // The helper sets one value besides the feed, so the third field is filled in by hand before
    // the call.
    FeedRpc::SetLineInvertRequest request = forFeed(feed, &FeedRpc::SetLineInvertRequest::set_line, line);
    request.set_invert(invert);
    return d->stub.call(&FeedStub::SetLineInvert, request);
}

// A failed band ends the list: it is reported, and the call is cancelled so that finishing it
// does not wait for the bands no longer read.
Core::Status FeedClientService::getFrequencyBands(Zelvorin::Feed feed, QList<FrequencyBand>& bands)
{
    // The lambda runs once for each reply, and returning false ends the reading. If the second of
    // three replies reports a failure, the list gains the first band, the third is not read, and
    // the second's status is returned.
    return d->stub.read(&FeedStub::GetFrequencyBands, forFeed<FeedRpc::GetFrequencyBandsRequest>(feed),
                        [&bands](const FeedRpc::GetFrequencyBandsReply& reply, Core::Status& result) {
                            // Checked before the conversion, since fromReply ignores the status
                            // and would turn a failed reply into an ordinary band.
                            if (reply.status().code() != Success) {
                                result = Core::Status(reply.status().code(),
                                                      QString::fromStdString(reply.status().description()));
                                return false;
                            }
                            // Bands appended before a later failure stay in the list, so a caller
                            // that wants all or nothing has to discard them itself.
                            bands.append(FrequencyBand::fromReply(reply));
                            return true;
                        });
}

Core::Status FeedClientService::addFrequencyBand(FrequencyBand& band)
{
    // The id waits in a local until the status is known, so the caller's band is not changed
    // halfway.
    QString id;
    const Core::Status result =
        d->stub.call(&FeedStub::AddFrequencyBand, band.toAddRequest(),
                     [&](const FeedRpc::AddFrequencyBandReply& reply) { id = QString::fromStdString(reply.id()); });
    // A refused band keeps its old id, whatever id the reply carried.
    if (result.code() == Success)
        band.id = id;
    return result;
}

Core::Status FeedClientService::updateFrequencyBand(const FrequencyBand& band)
{
    // The band's id selects the entry to change, so it has to be one the controller has given out.
    return d->stub.call(&FeedStub::UpdateFrequencyBand, band.toUpdateRequest());
}

Core::Status FeedClientService::deleteFrequencyBand(const QString& id)
{
    FeedRpc::DeleteFrequencyBandRequest request;
    // The id alone names the band; no feed goes with it.
    request.set_id(id.toStdString());
    return d->stub.call(&FeedStub::DeleteFrequencyBand, request);
}

void FeedClientService::onEvent(FeedRpc::Event event)
{
    // The type decides which submessage is read. Protobuf returns a default instance for a
    // submessage that is not set, so an event lacking the matching one would emit default values
    // instead of failing.
    switch (event.type()) {
    case FeedRpc::Event::EnableChanged:
        emit enableChanged(event.enable().feed(), event.enable().enable());
        break;
    case FeedRpc::Event::ModeChanged:
        emit modeChanged(event.mode().feed(), event.mode().mode());
        break;
    case FeedRpc::Event::TypeChanged:
        emit typeChanged(event.feedtype().feed(), event.feedtype().type());
        break;
    case FeedRpc::Event::ScanFrequencyChanged:
        emit scanFrequencyChanged(event.scanfrequency().feed(), event.scanfrequency().frequency());
        break;
    case FeedRpc::Event::LinesSwappedChanged:
        emit linesSwapChanged(event.linesswap().feed(), event.linesswap().swap());
        break;
    case FeedRpc::Event::LineInvertChanged:
        emit lineInvertChanged(event.lineinvert().feed(), event.lineinvert().line(), event.lineinvert().invert());
        break;
    case FeedRpc::Event::FrequencyBandAdded:
        // Band events carry the same message as the band list, so one conversion serves both. The
        // status inside it is not looked at here.
        emit frequencyBandAdded(FrequencyBand::fromReply(event.freqband()));
        break;
    case FeedRpc::Event::FrequencyBandUpdated:
        emit frequencyBandUpdated(FrequencyBand::fromReply(event.freqband()));
        break;
    case FeedRpc::Event::FrequencyBandDeleted:
        emit frequencyBandDeleted(FrequencyBand::fromReply(event.freqband()));
        break;
    // An event type this client does not know is dropped, and the stream goes on.
    default:
        break;
    }
}

} // namespace Zelvorin
