#include "services/FeedClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "feed.grpc.pb.h"

#include <type_traits>

namespace Zelvorin {

using namespace Norvex::Feed;
using Stub = GrpcService::Stub;
using EventStream = Grpc::AsyncClientStream<EventRequest, Event>;

namespace {

// Every request but the band deletion names its feed.
template <class Request>
Request forFeed(Zelvorin::Feed feed)
{
    Request request;
    request.set_feed(feed);
    return request;
}

template <class Request, class Value>
Request forFeed(Zelvorin::Feed feed, void (Request::*setValue)(Value), std::common_type_t<Value> value)
{
    Request request = forFeed<Request>(feed);
    (request.*setValue)(value);
    return request;
}

} // namespace

struct FeedClientServicePrivate
{
    explicit FeedClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    // Destroyed in reverse: the event stream before the stub.
    Common::ServiceManager* manager;
    ClientStub<GrpcService> stub;
    std::unique_ptr<EventStream> eventStream;
};

FeedClientService::FeedClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    qRegisterMetaType<Event>();
    qRegisterMetaType<Zelvorin::Feed>();
    qRegisterMetaType<Zelvorin::FeedType>();
    qRegisterMetaType<FrequencyBand>();
    d = std::make_unique<FeedClientServicePrivate>(manager);
}

FeedClientService::~FeedClientService() = default;

void FeedClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel));
}

void FeedClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    // The stream reuses its buffer for every read, so the handler gets a copy.
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&Stub::AsyncGetEvents), [this](Event& event) { onEvent(event); },
        QStringLiteral("Feed"));
}

void FeedClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
}

Core::Status FeedClientService::getEnable(Zelvorin::Feed feed, bool& enable)
{
    return d->stub.call(&Stub::GetEnable, forFeed<GetEnableRequest>(feed),
                        [&](const GetEnableReply& reply) { enable = reply.enable(); });
}

Core::Status FeedClientService::setEnable(Zelvorin::Feed feed, bool enable)
{
    return d->stub.call(&Stub::SetEnable, forFeed(feed, &SetEnableRequest::set_enable, enable));
}

Core::Status FeedClientService::getType(Zelvorin::Feed feed, FeedType& type)
{
    return d->stub.call(&Stub::GetType, forFeed<GetTypeRequest>(feed),
                        [&](const GetTypeReply& reply) { type = reply.type(); });
}

Core::Status FeedClientService::setType(Zelvorin::Feed feed, FeedType type)
{
    return d->stub.call(&Stub::SetType, forFeed(feed, &SetTypeRequest::set_type, type));
}

Core::Status FeedClientService::getMode(Zelvorin::Feed feed, Mode& mode)
{
    return d->stub.call(&Stub::GetMode, forFeed<GetModeRequest>(feed),
                        [&](const GetModeReply& reply) { mode = reply.mode(); });
}

Core::Status FeedClientService::setMode(Zelvorin::Feed feed, Mode mode)
{
    return d->stub.call(&Stub::SetMode, forFeed(feed, &SetModeRequest::set_mode, mode));
}

Core::Status FeedClientService::getScanFrequency(Zelvorin::Feed feed, quint32& frequency)
{
    return d->stub.call(&Stub::GetScanFrequency, forFeed<GetScanFrequencyRequest>(feed),
                        [&](const GetScanFrequencyReply& reply) { frequency = reply.frequency(); });
}

Core::Status FeedClientService::setScanFrequency(Zelvorin::Feed feed, quint32 freq)
{
    return d->stub.call(&Stub::SetScanFrequency, forFeed(feed, &SetScanFrequencyRequest::set_frequency, freq));
}

Core::Status FeedClientService::getLinesSwap(Zelvorin::Feed feed, bool& swap)
{
    return d->stub.call(&Stub::GetLinesSwap, forFeed<GetLinesSwapRequest>(feed),
                        [&](const GetLinesSwapReply& reply) { swap = reply.swap(); });
}

Core::Status FeedClientService::setLinesSwap(Zelvorin::Feed feed, bool swap)
{
    return d->stub.call(&Stub::SetLinesSwap, forFeed(feed, &SetLinesSwapRequest::set_swap, swap));
}

Core::Status FeedClientService::getLineInvert(Zelvorin::Feed feed, int line, bool& invert)
{
    return d->stub.call(&Stub::GetLineInvert, forFeed(feed, &GetLineInvertRequest::set_line, line),
                        [&](const GetLineInvertReply& reply) { invert = reply.invert(); });
}

Core::Status FeedClientService::setLineInvert(Zelvorin::Feed feed, int line, bool invert)
{
    SetLineInvertRequest request = forFeed(feed, &SetLineInvertRequest::set_line, line);
    request.set_invert(invert);
    return d->stub.call(&Stub::SetLineInvert, request);
}

// A failed band ends the list: it is reported, and the call is cancelled so that finishing it
// does not wait for the bands no longer read.
Core::Status FeedClientService::getFrequencyBands(Zelvorin::Feed feed, QList<FrequencyBand>& bands)
{
    return d->stub.read(&Stub::GetFrequencyBands, forFeed<GetFrequencyBandsRequest>(feed),
                        [&bands](const GetFrequencyBandsReply& reply, Core::Status& result) {
                            if (reply.status().code() != Success) {
                                result = Core::Status(reply.status().code(),
                                                      QString::fromStdString(reply.status().description()));
                                return false;
                            }
                            bands.append(FrequencyBand::fromReply(reply));
                            return true;
                        });
}

Core::Status FeedClientService::addFrequencyBand(FrequencyBand& band)
{
    QString id;
    const Core::Status result =
        d->stub.call(&Stub::AddFrequencyBand, band.toAddRequest(),
                     [&](const AddFrequencyBandReply& reply) { id = QString::fromStdString(reply.id()); });
    // A refused band keeps its old id, whatever id the reply carried.
    if (result.code() == Success)
        band.id = id;
    return result;
}

Core::Status FeedClientService::updateFrequencyBand(const FrequencyBand& band)
{
    return d->stub.call(&Stub::UpdateFrequencyBand, band.toUpdateRequest());
}

Core::Status FeedClientService::deleteFrequencyBand(const QString& id)
{
    DeleteFrequencyBandRequest request;
    request.set_id(id.toStdString());
    return d->stub.call(&Stub::DeleteFrequencyBand, request);
}

void FeedClientService::onEvent(Event event)
{
    switch (event.type()) {
    case Event::EnableChanged:
        emit enableChanged(event.enable().feed(), event.enable().enable());
        break;
    case Event::ModeChanged:
        emit modeChanged(event.mode().feed(), event.mode().mode());
        break;
    case Event::TypeChanged:
        emit typeChanged(event.feedtype().feed(), event.feedtype().type());
        break;
    case Event::ScanFrequencyChanged:
        emit scanFrequencyChanged(event.scanfrequency().feed(), event.scanfrequency().frequency());
        break;
    case Event::LinesSwappedChanged:
        emit linesSwapChanged(event.linesswap().feed(), event.linesswap().swap());
        break;
    case Event::LineInvertChanged:
        emit lineInvertChanged(event.lineinvert().feed(), event.lineinvert().line(), event.lineinvert().invert());
        break;
    case Event::FrequencyBandAdded:
        emit frequencyBandAdded(FrequencyBand::fromReply(event.freqband()));
        break;
    case Event::FrequencyBandUpdated:
        emit frequencyBandUpdated(FrequencyBand::fromReply(event.freqband()));
        break;
    case Event::FrequencyBandDeleted:
        emit frequencyBandDeleted(FrequencyBand::fromReply(event.freqband()));
        break;
    default:
        break;
    }
}

} // namespace Zelvorin
