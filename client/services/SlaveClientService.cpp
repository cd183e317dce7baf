#include "services/SlaveClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "slave.grpc.pb.h"

namespace Zelvorin {

using namespace Norvex::Slave;
using Stub = GrpcService::Stub;
using EventStream = Grpc::AsyncClientStream<EventRequest, Event>;

struct SlaveClientServicePrivate
{
    explicit SlaveClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    Common::ServiceManager* manager;
    ClientStub<GrpcService> stub;
    std::unique_ptr<EventStream> eventStream; // declared after the stub, so it goes first
};

SlaveClientService::SlaveClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    qRegisterMetaType<Source>();
    d = std::make_unique<SlaveClientServicePrivate>(manager);
}

SlaveClientService::~SlaveClientService() = default;

void SlaveClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel));
}

void SlaveClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&Stub::AsyncGetEvents), [this](Event& event) { onEvent(event); },
        QStringLiteral("Slave"));
}

void SlaveClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
}

// The replies' statuses are not looked at: only the call's outcome decides.
Core::Status SlaveClientService::getProviders(QList<Provider>& providers)
{
    return d->stub.read(&Stub::GetProviders, GetProvidersRequest(), [&](const GetProvidersReply& reply, Core::Status&) {
        providers.append(reply.provider());
        return true;
    });
}

// The last reply's status decides; an empty list is success.
Core::Status SlaveClientService::getSources(QList<Source>& sources)
{
    return d->stub.read(&Stub::GetSources, GetSourcesRequest(),
                        [&](const GetSourcesReply& reply, Core::Status& result) {
                            sources.append(reply.source());
                            result = Detail::replyStatus(reply);
                            return true;
                        });
}

Core::Status SlaveClientService::getActiveSource(Source& source)
{
    return d->stub.call(&Stub::GetActiveSource, GetActiveSourceRequest(),
                        [&](const GetActiveSourceReply& reply) { source = reply.source(); });
}

Core::Status SlaveClientService::setActiveSource(const Source& source)
{
    SetActiveSourceRequest request;
    request.set_id(source.id());
    return d->stub.call(&Stub::SetActiveSource, request);
}

Core::Status SlaveClientService::createSource(Source& source)
{
    CreateSourceRequest request;
    *request.mutable_source() = source;
    return d->stub.call(&Stub::CreateSource, request, [&](const CreateSourceReply& reply) {
        if (reply.status().code() == Success)
            source.set_id(reply.source().id());
    });
}

Core::Status SlaveClientService::updateSource(const Source& source)
{
    UpdateSourceRequest request;
    *request.mutable_source() = source;
    return d->stub.call(&Stub::UpdateSource, request);
}

Core::Status SlaveClientService::deleteSource(const Source& source)
{
    DeleteSourceRequest request;
    request.set_id(source.id());
    return d->stub.call(&Stub::DeleteSource, request);
}

void SlaveClientService::onEvent(Event event)
{
    const Source& source = event.source();
    switch (event.type()) {
    case Event::ActiveSourceChanged:
        emit activeSourceChanged(source);
        break;
    case Event::SourceCreated:
        emit sourceCreated(source);
        break;
    case Event::SourceUpdated:
        emit sourceUpdated(source);
        break;
    case Event::SourceDeleted:
        emit sourceDeleted(source);
        break;
    case Event::SourceStarted:
        emit sourceStarted(source);
        break;
    case Event::SourceStopped:
        emit sourceStopped(source);
        break;
    default:
        break;
    }
}

} // namespace Zelvorin
