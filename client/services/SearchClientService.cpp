#include "services/SearchClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "search.grpc.pb.h"

namespace Zelvorin {

using namespace Norvex::Search;
using Stub = GrpcService::Stub;
using EventStream = Grpc::AsyncClientStream<EventRequest, Event>;

struct SearchClientServicePrivate
{
    explicit SearchClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    Common::ServiceManager* manager;
    ClientStub<GrpcService> stub;
    std::unique_ptr<EventStream> eventStream; // declared after the stub, so it goes first
};

namespace {

// The three per-axis setters share one request shape.
template <class Request, class Value>
Request axisRequest(const QString& uid, Axis axis, Value value, void (Request::*set)(Value))
{
    Request request;
    request.set_uid(uid.toStdString());
    request.set_axis(axis);
    (request.*set)(value);
    return request;
}

} // namespace

SearchClientService::SearchClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    qRegisterMetaType<Search>();
    d = std::make_unique<SearchClientServicePrivate>(manager);
}

SearchClientService::~SearchClientService() = default;

void SearchClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel));
}

void SearchClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&Stub::AsyncGetEvents), [this](Event& event) { onEvent(event); },
        QStringLiteral("Search"));
}

void SearchClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
}

Core::Status SearchClientService::getAllSearches(QList<Search>& searches)
{
    return d->stub.read(&Stub::GetAllSearches, GetAllSearchesRequest(), [&](const Search& search, Core::Status&) {
        searches.append(search);
        return true;
    });
}

Core::Status SearchClientService::getActiveSearch(Search& search)
{
    return d->stub.call(&Stub::GetActiveSearch, GetActiveSearchRequest(),
                        [&](const SearchReply& reply) { search = reply.search(); });
}

Core::Status SearchClientService::setActiveSearch(const QString& uid)
{
    SetActiveSearchRequest request;
    request.set_uid(uid.toStdString());
    return d->stub.call(&Stub::SetActiveSearch, request);
}

Core::Status SearchClientService::setSearchRadius(const QString& uid, Axis axis, double radius)
{
    return d->stub.call(&Stub::SetSearchRadius, axisRequest(uid, axis, radius, &SetSearchRadiusRequest::set_radius));
}

Core::Status SearchClientService::setSearchVelocity(const QString& uid, Axis axis, double velocity)
{
    return d->stub.call(&Stub::SetSearchVelocity,
                        axisRequest(uid, axis, velocity, &SetSearchVelocityRequest::set_velocity));
}

Core::Status SearchClientService::setSearchSteps(const QString& uid, Axis axis, qint32 steps)
{
    return d->stub.call(&Stub::SetSearchSteps, axisRequest(uid, axis, steps, &SetSearchStepsRequest::set_steps));
}

void SearchClientService::onEvent(Event event)
{
    switch (event.type()) {
    case Event::ActiveSearchChanged:
        emit onActiveSearchChanged(event.search());
        break;
    case Event::SearchCenterChanged:
    case Event::SearchRadiusChanged:
    case Event::SearchVelocityChanged:
    case Event::SearchStepsChanged:
        emit onSearchChanged(event.search());
        break;
    default:
        break;
    }
}

} // namespace Zelvorin
