/*
 * Connects the dehydrator's remote interface to Qt: blocking getters and setters go out through
 * the stub, while two streams bring status and setting changes back as signals. setChannel
 * supplies the stub that both paths use, so it comes before any call or stream that is to reach
 * the controller. The setters emit nothing themselves; a change signal comes only from an event
 * that dispatch receives.
 */
#include "services/DehydratorClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "dehydrator.grpc.pb.h"

namespace Zelvorin {

namespace DehydratorRpc = Norvex::Dehydrator;
using DehydratorStub = DehydratorRpc::GrpcService::Stub;
using DehydratorStatusStream = Grpc::AsyncClientStream<DehydratorRpc::StatusRequest, DehydratorRpc::Status>;
using DehydratorEventStream = Grpc::AsyncClientStream<DehydratorRpc::EventRequest, DehydratorRpc::Event>;

struct DehydratorClientServicePrivate
{
    explicit DehydratorClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    ~DehydratorClientServicePrivate()
    {
        // The streams go before the stub because the factories made by streamFactory hold a
        // pointer to it. Resetting them here keeps that order even if the members are rearranged.
        eventStream.reset();
        statusStream.reset();
    }

    Common::ServiceManager* manager;
    ClientStub<DehydratorRpc::GrpcService> stub;
    std::unique_ptr<DehydratorStatusStream> statusStream;
    std::unique_ptr<DehydratorEventStream> eventStream;
};

DehydratorClientService::DehydratorClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    // Needed for queued connections, which carry the Status argument of statusReady to another
    // thread by its registered type. The other signals use types Qt knows already.
    qRegisterMetaType<DehydratorRpc::Status>();
    d = std::make_unique<DehydratorClientServicePrivate>(manager);
}

DehydratorClientService::~DehydratorClientService() = default;

void DehydratorClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    // A null channel drops the stub, after which the getters and setters return code 1 with
    // nothing sent. A call already under way keeps the stub it took.
    d->stub.setChannel(std::move(channel), watch());
}

void DehydratorClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    // The status stream stands for both: while it exists the streams run.
    if (d->statusStream)
        return;
    // clang-format off
    startStream(d->statusStream, queue, d->stub.streamFactory(&DehydratorStub::AsyncGetStatus),
                [this](DehydratorRpc::Status& status) { emit statusReady(status); },
                QStringLiteral("Dehydrator Status"));
    // The factory asks for the stub each time it opens the stream, so a reopened stream uses the
    // channel set last.
    startStream(d->eventStream, queue, d->stub.streamFactory(&DehydratorStub::AsyncGetEvents),
                [this](DehydratorRpc::Event& event) { dispatch(event); }, QStringLiteral("Dehydrator Event"));
    // clang-format on
}

// Both streams stop together because startAsyncStreams tests the status stream alone: with only
// the event stream stopped, a later start would return early and leave it closed.
void DehydratorClientService::stopAsyncStreams()
{
    stopStream(d->statusStream);
    stopStream(d->eventStream);
}

// The type field picks which payload is read, so the two have to match: a PollRateChanged event
// with rate 5 emits onPollRateChanged(5). Protobuf returns defaults for a payload that was not
// set, so a mismatch would emit false, 0 or an empty string. Unlisted types emit nothing.
void DehydratorClientService::dispatch(const DehydratorRpc::Event& event)
{
    switch (event.type()) {
    case DehydratorRpc::Event::EnableChanged:
        emit onEnableChanged(event.enable().enable());
        break;
    case DehydratorRpc::Event::IpAddressChanged:
        emit onIpAddressChanged(QString::fromStdString(event.ipaddress().ip()));
        break;
    case DehydratorRpc::Event::SnmpCommunityChanged:
        emit onSnmpCommunityChanged(QString::fromStdString(event.snmpcommunity().community()));
        break;
    case DehydratorRpc::Event::PollRateChanged:
        emit onPollRateChanged(event.pollrate().rate());
        break;
    default:
        break;
    }
}

// Blocks until the call ends. The handler runs before call() returns, so capturing the caller's
// reference is sound; when the call does not get through, status keeps its old value.
Core::Status DehydratorClientService::getCurrentStatus(DehydratorRpc::Status& status)
{
    return d->stub.call(&DehydratorStub::GetCurrentStatus, DehydratorRpc::StatusRequest(),
                        [&](const DehydratorRpc::Status& reply) { status = reply; });
}

// As with the other getters, the output is written whenever the call gets through, even if the
// reply carries a refusal. Check the returned Status before using it.
Core::Status DehydratorClientService::getEnable(bool& enable)
{
    return d->stub.call(&DehydratorStub::GetEnable, DehydratorRpc::GetEnableRequest(),
                        [&](const auto& reply) { enable = reply.enable(); });
}

Core::Status DehydratorClientService::setEnable(bool enable)
{
    DehydratorRpc::SetEnableRequest request;
    request.set_enable(enable);
    return d->stub.call(&DehydratorStub::SetEnable, request);
}

Core::Status DehydratorClientService::getIpAddress(QString& ip)
{
    return d->stub.call(&DehydratorStub::GetIpAddress, DehydratorRpc::GetIpAddressRequest(),
                        [&](const auto& reply) { ip = QString::fromStdString(reply.ip()); });
}

Core::Status DehydratorClientService::setIpAddress(const QString& ip)
{
    DehydratorRpc::SetIpAddressRequest request;
    // toStdString gives UTF-8, the encoding protobuf requires of string fields; the getter's
    // fromStdString reverses it.
    request.set_ip(ip.toStdString());
    return d->stub.call(&DehydratorStub::SetIpAddress, request);
}

Core::Status DehydratorClientService::getSnmpCommunity(QString& community)
{
    return d->stub.call(&DehydratorStub::GetSnmpCommunity, DehydratorRpc::GetSnmpCommunityRequest(),
                        [&](const auto& reply) { community = QString::fromStdString(reply.community()); });
}

Core::Status DehydratorClientService::setSnmpCommunity(const QString& community)
{
    DehydratorRpc::SetSnmpCommunityRequest request;
    request.set_community(community.toStdString());
    return d->stub.call(&DehydratorStub::SetSnmpCommunity, request);
}

Core::Status DehydratorClientService::getPollRate(int& rate)
{
    return d->stub.call(&DehydratorStub::GetPollRate, DehydratorRpc::GetPollRateRequest(),
                        [&](const auto& reply) { rate = reply.rate(); });
}

// Returns once the controller has answered or the call has failed, so a GUI thread calling it
// directly waits that long.
Core::Status DehydratorClientService::setPollRate(int rate)
{
    DehydratorRpc::SetPollRateRequest request;
    request.set_rate(rate);
    return d->stub.call(&DehydratorStub::SetPollRate, request);
}

} // namespace Zelvorin
