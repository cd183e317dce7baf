/*
 * Sends search pattern requests through one stub and turns the server's search events into two
 * signals. setChannel supplies the stub's channel, and startAsyncStreams opens the event stream
 * whose callback feeds onEvent. The radius, velocity and step setters build their messages with
 * the axisRequest template and differ only in request type, value type and field setter. They emit
 * nothing themselves, as both signals come from onEvent.
 */
#include "services/SearchClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "search.grpc.pb.h"

namespace Zelvorin {

namespace SearchRpc = Norvex::Search;
using SearchStub = SearchRpc::GrpcService::Stub;
using SearchEventStream = Grpc::AsyncClientStream<SearchRpc::EventRequest, SearchRpc::Event>;

struct SearchClientServicePrivate
{
    explicit SearchClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    Common::ServiceManager* manager;
    ClientStub<SearchRpc::GrpcService> stub;
    std::unique_ptr<SearchEventStream> eventStream; // declared after the stub, so it goes first
};

namespace {

// The three per-axis setters share one request shape.
template <class Request, class Value>
Request axisRequest(const QString& uid, Axis axis, Value value, void (Request::*set)(Value))
{
    // Value is deduced from both the argument and the member pointer, so the two must match
    // exactly: a double with set_radius, a qint32 with set_steps. An int literal beside a double
    // setter would not compile instead of being converted.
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
    // Both signals carry this type, and a queued connection needs it registered to copy the
    // argument to another thread.
    qRegisterMetaType<SearchRpc::Search>();
    d = std::make_unique<SearchClientServicePrivate>(manager);
}

// Placed after the private struct's definition, which unique_ptr needs to delete it.
SearchClientService::~SearchClientService() = default;

void SearchClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel), watch());
}

void SearchClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&SearchStub::AsyncGetEvents),
        [this](SearchRpc::Event& event) { onEvent(event); }, QStringLiteral("Search"));
}

void SearchClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
}

Core::Status SearchClientService::getAllSearches(QList<SearchRpc::Search>& searches)
{
    return d->stub.read(&SearchStub::GetAllSearches, SearchRpc::GetAllSearchesRequest(),
                        [&](const SearchRpc::Search& search, Core::Status&) {
                            // Appended as each pattern arrives, so a read that fails midway can
                            // leave part of the list behind.
                            searches.append(search);
                            return true;
                        });
}

Core::Status SearchClientService::getActiveSearch(SearchRpc::Search& search)
{
    // The whole message is replaced, so nothing that `search` held before is merged with the
    // reply.
    return d->stub.call(&SearchStub::GetActiveSearch, SearchRpc::GetActiveSearchRequest(),
                        [&](const SearchRpc::SearchReply& reply) { search = reply.search(); });
}

Core::Status SearchClientService::setActiveSearch(const QString& uid)
{
    SearchRpc::SetActiveSearchRequest request;
    request.set_uid(uid.toStdString());
    return d->stub.call(&SearchStub::SetActiveSearch, request);
}

// One call changes one axis, so setting a radius of 2.5 on two axes takes two calls, each with its
// own status to check.
Core::Status SearchClientService::setSearchRadius(const QString& uid, Axis axis, double radius)
{
    return d->stub.call(&SearchStub::SetSearchRadius,
                        axisRequest(uid, axis, radius, &SearchRpc::SetSearchRadiusRequest::set_radius));
}

Core::Status SearchClientService::setSearchVelocity(const QString& uid, Axis axis, double velocity)
{
    return d->stub.call(&SearchStub::SetSearchVelocity,
                        axisRequest(uid, axis, velocity, &SearchRpc::SetSearchVelocityRequest::set_velocity));
}

Core::Status SearchClientService::setSearchSteps(const QString& uid, Axis axis, qint32 steps)
{
    return d->stub.call(&SearchStub::SetSearchSteps,
                        axisRequest(uid, axis, steps, &SearchRpc::SetSearchStepsRequest::set_steps));
}

void SearchClientService::onEvent(SearchRpc::Event event)
{
    switch (event.type()) {
    case SearchRpc::Event::ActiveSearchChanged:
        emit onActiveSearchChanged(event.search());
        break;
    // These four types share one signal because the event brings the pattern's message along;
    // receivers can't tell from the signal which value changed. A centre change is reported here
    // too, though this service has no setter for it.
    case SearchRpc::Event::SearchCenterChanged:
    case SearchRpc::Event::SearchRadiusChanged:
    case SearchRpc::Event::SearchVelocityChanged:
    case SearchRpc::Event::SearchStepsChanged:
        emit onSearchChanged(event.search());
        break;
    default:
        break;
    }
}

} // namespace Zelvorin
