#include "services/DehydratorClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "dehydrator.grpc.pb.h"

namespace Zelvorin {

using namespace Norvex::Dehydrator;
using Stub = GrpcService::Stub;
using StatusStream = Grpc::AsyncClientStream<StatusRequest, Norvex::Dehydrator::Status>;
using EventStream = Grpc::AsyncClientStream<EventRequest, Event>;

struct DehydratorClientServicePrivate
{
    explicit DehydratorClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    ~DehydratorClientServicePrivate()
    {
        eventStream.reset();
        statusStream.reset();
    }

    Common::ServiceManager* manager;
    ClientStub<GrpcService> stub;
    std::unique_ptr<StatusStream> statusStream;
    std::unique_ptr<EventStream> eventStream;
};

DehydratorClientService::DehydratorClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    qRegisterMetaType<Norvex::Dehydrator::Status>();
    d = std::make_unique<DehydratorClientServicePrivate>(manager);
}

DehydratorClientService::~DehydratorClientService() = default;

void DehydratorClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel));
}

void DehydratorClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    // The status stream stands for both: while it exists the streams run.
    if (d->statusStream)
        return;
    // clang-format off
    startStream(d->statusStream, queue, d->stub.streamFactory(&Stub::AsyncGetStatus),
                [this](Norvex::Dehydrator::Status& status) { emit statusReady(status); },
                QStringLiteral("Dehydrator Status"));
    startStream(d->eventStream, queue, d->stub.streamFactory(&Stub::AsyncGetEvents),
                [this](Event& event) { dispatch(event); }, QStringLiteral("Dehydrator Event"));
    // clang-format on
}

void DehydratorClientService::stopAsyncStreams()
{
    stopStream(d->statusStream);
    stopStream(d->eventStream);
}

void DehydratorClientService::dispatch(const Event& event)
{
    switch (event.type()) {
    case Event::EnableChanged:
        emit onEnableChanged(event.enable().enable());
        break;
    case Event::IpAddressChanged:
        emit onIpAddressChanged(QString::fromStdString(event.ipaddress().ip()));
        break;
    case Event::SnmpCommunityChanged:
        emit onSnmpCommunityChanged(QString::fromStdString(event.snmpcommunity().community()));
        break;
    case Event::PollRateChanged:
        emit onPollRateChanged(event.pollrate().rate());
        break;
    default:
        break;
    }
}

Core::Status DehydratorClientService::getCurrentStatus(Norvex::Dehydrator::Status& status)
{
    return d->stub.call(&Stub::GetCurrentStatus, StatusRequest(),
                        [&](const Norvex::Dehydrator::Status& reply) { status = reply; });
}

Core::Status DehydratorClientService::getEnable(bool& enable)
{
    return d->stub.call(&Stub::GetEnable, GetEnableRequest(), [&](const auto& reply) { enable = reply.enable(); });
}

Core::Status DehydratorClientService::setEnable(bool enable)
{
    SetEnableRequest request;
    request.set_enable(enable);
    return d->stub.call(&Stub::SetEnable, request);
}

Core::Status DehydratorClientService::getIpAddress(QString& ip)
{
    return d->stub.call(&Stub::GetIpAddress, GetIpAddressRequest(),
                        [&](const auto& reply) { ip = QString::fromStdString(reply.ip()); });
}

Core::Status DehydratorClientService::setIpAddress(const QString& ip)
{
    SetIpAddressRequest request;
    request.set_ip(ip.toStdString());
    return d->stub.call(&Stub::SetIpAddress, request);
}

Core::Status DehydratorClientService::getSnmpCommunity(QString& community)
{
    return d->stub.call(&Stub::GetSnmpCommunity, GetSnmpCommunityRequest(),
                        [&](const auto& reply) { community = QString::fromStdString(reply.community()); });
}

Core::Status DehydratorClientService::setSnmpCommunity(const QString& community)
{
    SetSnmpCommunityRequest request;
    request.set_community(community.toStdString());
    return d->stub.call(&Stub::SetSnmpCommunity, request);
}

Core::Status DehydratorClientService::getPollRate(int& rate)
{
    return d->stub.call(&Stub::GetPollRate, GetPollRateRequest(), [&](const auto& reply) { rate = reply.rate(); });
}

Core::Status DehydratorClientService::setPollRate(int rate)
{
    SetPollRateRequest request;
    request.set_rate(rate);
    return d->stub.call(&Stub::SetPollRate, request);
}

} // namespace Zelvorin
