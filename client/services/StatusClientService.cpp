#include "services/StatusClientService.h"

#include "connection/AsyncClientStream.h"
#include "connection/StreamBatch.h"
#include "services/ClientStub.h"

#include "status.grpc.pb.h"

namespace Zelvorin {

using namespace Norvex::Status;
using Stub = GrpcService::Stub;
using StatusStream = Grpc::AsyncClientStream<StatusRequest, Norvex::Status::Status>;

struct StatusClientServicePrivate
{
    StatusClientServicePrivate(Common::ServiceManager* manager, StatusClientService* service)
        : manager(manager)
        , batch(service, StatusClientService::BatchCapacity,
                [service](QList<Norvex::Status::Status> statuses, qint64 skipped) {
                    emit service->statusesReceived(std::move(statuses), skipped);
                })
    {
    }

    Common::ServiceManager* manager;
    ClientStub<GrpcService> stub;
    Grpc::StreamBatch<Norvex::Status::Status> batch;
    std::unique_ptr<StatusStream> statusStream;
};

StatusClientService::StatusClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    qRegisterMetaType<Norvex::Status::Status>();
    qRegisterMetaType<QList<Norvex::Status::Status>>();
    d = std::make_unique<StatusClientServicePrivate>(manager, this);
}

StatusClientService::~StatusClientService() = default;

void StatusClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel));
}

void StatusClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    // The stream reuses its buffer for every read, so the signal and the batch take copies. The
    // batch bounds what waits for the GUI thread, so the stream reads on and the newest is kept.
    startStream(
        d->statusStream, queue, d->stub.streamFactory(&Stub::AsyncGetStatus),
        [this](Norvex::Status::Status& status) {
            emit statusReceived(status);
            d->batch.add(status);
        },
        QStringLiteral("Status"), 0);
}

// What the stream carried before it stopped still reaches the receivers, before they hear of the stop.
void StatusClientService::stopAsyncStreams()
{
    stopStream(d->statusStream);
    d->batch.flush();
}

Core::Status StatusClientService::getUdpSupportedRates(QList<int>& rates)
{
    // Emptied before the call, so a failed read leaves no stale rates behind.
    if (d->stub.get())
        rates.clear();
    return d->stub.call(&Stub::GetUdpSupportedRates, GetUdpSupportedRatesRequest(), [&](const auto& reply) {
        for (const int rate : reply.rate())
            rates.append(rate);
    });
}

Core::Status StatusClientService::getUdpEnable(bool& enable)
{
    return d->stub.call(&Stub::GetUdpEnable, GetUdpEnableRequest(),
                        [&](const auto& reply) { enable = reply.enable(); });
}

Core::Status StatusClientService::setUdpEnable(bool enable)
{
    SetUdpEnableRequest request;
    request.set_enable(enable);
    return d->stub.call(&Stub::SetUdpEnable, request);
}

Core::Status StatusClientService::getUdpType(UdpType& type)
{
    return d->stub.call(&Stub::GetUdpType, GetUdpTypeRequest(), [&](const auto& reply) { type = reply.type(); });
}

Core::Status StatusClientService::setUdpType(UdpType type)
{
    SetUdpTypeRequest request;
    request.set_type(type);
    return d->stub.call(&Stub::SetUdpType, request);
}

Core::Status StatusClientService::getUdpIpAddress(QString& ip)
{
    return d->stub.call(&Stub::GetUdpIpAddress, GetUdpIpAddressRequest(),
                        [&](const auto& reply) { ip = QString::fromStdString(reply.ip()); });
}

Core::Status StatusClientService::setUdpIpAddress(const QString& ip)
{
    SetUdpIpAddressRequest request;
    request.set_ip(ip.toStdString());
    return d->stub.call(&Stub::SetUdpIpAddress, request);
}

Core::Status StatusClientService::getUdpPort(int& port)
{
    return d->stub.call(&Stub::GetUdpPort, GetUdpPortRequest(), [&](const auto& reply) { port = reply.port(); });
}

Core::Status StatusClientService::setUdpPort(int port)
{
    SetUdpPortRequest request;
    request.set_port(port);
    return d->stub.call(&Stub::SetUdpPort, request);
}

Core::Status StatusClientService::getUdpRate(int& rate)
{
    return d->stub.call(&Stub::GetUdpRate, GetUdpRateRequest(), [&](const auto& reply) { rate = reply.rate(); });
}

Core::Status StatusClientService::setUdpRate(int rate)
{
    SetUdpRateRequest request;
    request.set_rate(rate);
    return d->stub.call(&Stub::SetUdpRate, request);
}

Core::Status StatusClientService::getUdpEndian(bool& littleEndian)
{
    return d->stub.call(&Stub::GetUdpEndian, GetUdpEndianRequest(),
                        [&](const auto& reply) { littleEndian = reply.littleendian(); });
}

Core::Status StatusClientService::setUdpEndian(bool littleEndian)
{
    SetUdpEndianRequest request;
    request.set_littleendian(littleEndian);
    return d->stub.call(&Stub::SetUdpEndian, request);
}

} // namespace Zelvorin
