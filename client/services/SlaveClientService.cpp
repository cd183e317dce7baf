/*
 * Turns the controller's slave RPCs into method calls that return a status, and its event stream
 * into Qt signals. Requests and stream share one stub, which gets its channel from setChannel, so
 * that call comes before startAsyncStreams and the requests. Providers and sources arrive as a
 * series of replies with one item each; the other requests take a single reply. Stream events go
 * through onEvent, which picks the signal by event type.
 */
#include "services/SlaveClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "slave.grpc.pb.h"

namespace Zelvorin {

namespace SlaveRpc = Norvex::Slave;
using SlaveStub = SlaveRpc::GrpcService::Stub;
using SlaveEventStream = Grpc::AsyncClientStream<SlaveRpc::EventRequest, SlaveRpc::Event>;

struct SlaveClientServicePrivate
{
    explicit SlaveClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    Common::ServiceManager* manager;
    ClientStub<SlaveRpc::GrpcService> stub;
    std::unique_ptr<SlaveEventStream> eventStream; // declared after the stub, so it goes first
};

SlaveClientService::SlaveClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    // A queued connection copies its arguments through Qt's meta-type system, so Source has to be
    // known there before a signal crosses threads.
    qRegisterMetaType<SlaveRpc::Source>();
    d = std::make_unique<SlaveClientServicePrivate>(manager);
}

SlaveClientService::~SlaveClientService() = default;

void SlaveClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel), watch());
}

void SlaveClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&SlaveStub::AsyncGetEvents),
        [this](SlaveRpc::Event& event) { onEvent(event); }, QStringLiteral("Slave"));
}

void SlaveClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
}

// The replies' statuses are not looked at: only the call's outcome decides.
Core::Status SlaveClientService::getProviders(QList<SlaveRpc::Provider>& providers)
{
    return d->stub.read(&SlaveStub::GetProviders, SlaveRpc::GetProvidersRequest(),
                        [&](const SlaveRpc::GetProvidersReply& reply, Core::Status&) {
                            // Appended as each reply arrives, so a call that breaks off midway
                            // leaves the providers already received in the list.
                            providers.append(reply.provider());
                            return true;
                        });
}

// The last reply's status decides; an empty list is success.
Core::Status SlaveClientService::getSources(QList<SlaveRpc::Source>& sources)
{
    return d->stub.read(&SlaveStub::GetSources, SlaveRpc::GetSourcesRequest(),
                        [&](const SlaveRpc::GetSourcesReply& reply, Core::Status& result) {
                            // The source is added before the reply's status is taken, so a reply
                            // with an error status still adds its source.
                            sources.append(reply.source());
                            result = Detail::replyStatus(reply);
                            return true;
                        });
}

Core::Status SlaveClientService::getActiveSource(SlaveRpc::Source& source)
{
    // Replaces the caller's whole source, id included.
    return d->stub.call(&SlaveStub::GetActiveSource, SlaveRpc::GetActiveSourceRequest(),
                        [&](const SlaveRpc::GetActiveSourceReply& reply) { source = reply.source(); });
}

Core::Status SlaveClientService::setActiveSource(const SlaveRpc::Source& source)
{
    SlaveRpc::SetActiveSourceRequest request;
    // Only the id goes out; edits to other fields of `source` reach the controller through
    // updateSource.
    request.set_id(source.id());
    return d->stub.call(&SlaveStub::SetActiveSource, request);
}

Core::Status SlaveClientService::createSource(SlaveRpc::Source& source)
{
    SlaveRpc::CreateSourceRequest request;
    *request.mutable_source() = source;
    // Only the id is copied back, and only on success: a rejected create must not overwrite the
    // caller's id with whatever the reply holds.
    return d->stub.call(&SlaveStub::CreateSource, request, [&](const SlaveRpc::CreateSourceReply& reply) {
        if (reply.status().code() == Success)
            source.set_id(reply.source().id());
    });
}

Core::Status SlaveClientService::updateSource(const SlaveRpc::Source& source)
{
    SlaveRpc::UpdateSourceRequest request;
    *request.mutable_source() = source;
    return d->stub.call(&SlaveStub::UpdateSource, request);
}

Core::Status SlaveClientService::deleteSource(const SlaveRpc::Source& source)
{
    SlaveRpc::DeleteSourceRequest request;
    request.set_id(source.id());
    return d->stub.call(&SlaveStub::DeleteSource, request);
}

void SlaveClientService::onEvent(SlaveRpc::Event event)
{
    // If the event has no source set, protobuf returns its default instance, so the signal carries
    // an empty Source.
    const SlaveRpc::Source& source = event.source();
    switch (event.type()) {
    case SlaveRpc::Event::ActiveSourceChanged:
        emit activeSourceChanged(source);
        break;
    case SlaveRpc::Event::SourceCreated:
        emit sourceCreated(source);
        break;
    case SlaveRpc::Event::SourceUpdated:
        emit sourceUpdated(source);
        break;
    case SlaveRpc::Event::SourceDeleted:
        emit sourceDeleted(source);
        break;
    case SlaveRpc::Event::SourceStarted:
        emit sourceStarted(source);
        break;
    case SlaveRpc::Event::SourceStopped:
        emit sourceStopped(source);
        break;
    // Types without a case are dropped silently, so a new event type needs its own case and
    // signal.
    default:
        break;
    }
}

} // namespace Zelvorin
