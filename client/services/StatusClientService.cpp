/*
 * Delivers the controller's live status to receivers in batches and exposes its UDP status output
 * as getter and setter calls. A status travels from the stream's handler into the batch, which
 * hands a list and a count of skipped entries to the statusesReceived signal. The stream and the
 * UDP calls share one stub, which needs its channel from setChannel first. On a stop, the stream
 * ends before the batch is flushed.
 */
#include "services/StatusClientService.h"

#include "connection/AsyncClientStream.h"
#include "connection/StreamBatch.h"
#include "services/ClientStub.h"

#include "status.grpc.pb.h"

namespace Zelvorin {

namespace StatusRpc = Norvex::Status;
using StatusStub = StatusRpc::GrpcService::Stub;
using StatusStatusStream = Grpc::AsyncClientStream<StatusRpc::StatusRequest, StatusRpc::Status>;

struct StatusClientServicePrivate
{
    // The batch's callback keeps a plain pointer to the service, which owns this struct and so
    // outlives the batch. Qt signals are public members, which lets the callback emit on the
    // service's behalf.
    StatusClientServicePrivate(Common::ServiceManager* manager, StatusClientService* service)
        : manager(manager)
        , batch(service, StatusClientService::BatchCapacity,
                [service](const QList<StatusRpc::Status>& statuses, qint64 skipped) {
                    emit service->statusesReceived(statuses, skipped);
                })
    {
    }

    Common::ServiceManager* manager;
    ClientStub<StatusRpc::GrpcService> stub;
    Grpc::StreamBatch<StatusRpc::Status> batch;
    // Declared last, so destroyed first: its handler adds to the batch, and its calls come from
    // the stub.
    std::unique_ptr<StatusStatusStream> statusStream;
};

StatusClientService::StatusClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    qRegisterMetaType<StatusRpc::Status>();
    // statusesReceived carries the list, not single statuses, so a queued connection needs the
    // list type registered as well.
    qRegisterMetaType<QList<StatusRpc::Status>>();
    d = std::make_unique<StatusClientServicePrivate>(manager, this);
}

StatusClientService::~StatusClientService() = default;

void StatusClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel), watch());
}

void StatusClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    // The stream reuses its buffer for every read, so the batch takes copies. It bounds what waits
    // for the GUI thread, so the stream reads on and the newest is kept.
    startStream(
        d->statusStream, queue, d->stub.streamFactory(&StatusStub::AsyncGetStatus),
        [this](StatusRpc::Status& status) { d->batch.add(status); }, QStringLiteral("Status"), 0);
}

// What the stream carried before it stopped still reaches the receivers, before they hear of the stop.
void StatusClientService::stopAsyncStreams()
{
    // The stream stops first, so that no status is added after the final flush and left waiting in
    // the batch.
    stopStream(d->statusStream);
    d->batch.flush();
}

Core::Status StatusClientService::getUdpSupportedRates(QList<int>& rates)
{
    // Emptied before the call, so a failed read leaves no stale rates behind.
    if (d->stub.get())
        rates.clear();
    // With 10 and 50 in the list and a reply of 10 and 100, the list ends as 10, 100; without the
    // clearing above it would be 10, 50, 10, 100.
    return d->stub.call(&StatusStub::GetUdpSupportedRates, StatusRpc::GetUdpSupportedRatesRequest(),
                        [&](const auto& reply) {
                            for (const int rate : reply.rate())
                                rates.append(rate);
                        });
}

Core::Status StatusClientService::getUdpEnable(bool& enable)
{
    // Assigned only inside the reply callback; until that runs the caller's value stands, so check
    // the returned status before using it. The other single-value getters work the same way.
    return d->stub.call(&StatusStub::GetUdpEnable, StatusRpc::GetUdpEnableRequest(),
                        [&](const auto& reply) { enable = reply.enable(); });
}

Core::Status StatusClientService::setUdpEnable(bool enable)
{
    StatusRpc::SetUdpEnableRequest request;
    request.set_enable(enable);
    return d->stub.call(&StatusStub::SetUdpEnable, request);
}

Core::Status StatusClientService::getUdpType(StatusRpc::UdpType& type)
{
    return d->stub.call(&StatusStub::GetUdpType, StatusRpc::GetUdpTypeRequest(),
                        [&](const auto& reply) { type = reply.type(); });
}

Core::Status StatusClientService::setUdpType(StatusRpc::UdpType type)
{
    StatusRpc::SetUdpTypeRequest request;
    request.set_type(type);
    return d->stub.call(&StatusStub::SetUdpType, request);
}

Core::Status StatusClientService::getUdpIpAddress(QString& ip)
{
    return d->stub.call(&StatusStub::GetUdpIpAddress, StatusRpc::GetUdpIpAddressRequest(),
                        [&](const auto& reply) { ip = QString::fromStdString(reply.ip()); });
}

Core::Status StatusClientService::setUdpIpAddress(const QString& ip)
{
    StatusRpc::SetUdpIpAddressRequest request;
    // Sent as UTF-8 text without being parsed here; an empty string is sent too.
    request.set_ip(ip.toStdString());
    return d->stub.call(&StatusStub::SetUdpIpAddress, request);
}

Core::Status StatusClientService::getUdpPort(int& port)
{
    return d->stub.call(&StatusStub::GetUdpPort, StatusRpc::GetUdpPortRequest(),
                        [&](const auto& reply) { port = reply.port(); });
}

Core::Status StatusClientService::setUdpPort(int port)
{
    StatusRpc::SetUdpPortRequest request;
    // Not range-checked here; UDP port numbers lie between 0 and 65535.
    request.set_port(port);
    return d->stub.call(&StatusStub::SetUdpPort, request);
}

Core::Status StatusClientService::getUdpRate(int& rate)
{
    return d->stub.call(&StatusStub::GetUdpRate, StatusRpc::GetUdpRateRequest(),
                        [&](const auto& reply) { rate = reply.rate(); });
}

Core::Status StatusClientService::setUdpRate(int rate)
{
    StatusRpc::SetUdpRateRequest request;
    // Not compared with the controller's list here; getUdpSupportedRates gives the values to
    // choose from.
    request.set_rate(rate);
    return d->stub.call(&StatusStub::SetUdpRate, request);
}

Core::Status StatusClientService::getUdpEndian(bool& littleEndian)
{
    // protoc writes C++ accessors in lower case, hence littleendian(). True means little-endian,
    // false big-endian.
    return d->stub.call(&StatusStub::GetUdpEndian, StatusRpc::GetUdpEndianRequest(),
                        [&](const auto& reply) { littleEndian = reply.littleendian(); });
}

Core::Status StatusClientService::setUdpEndian(bool littleEndian)
{
    StatusRpc::SetUdpEndianRequest request;
    request.set_littleendian(littleEndian);
    return d->stub.call(&StatusStub::SetUdpEndian, request);
}

} // namespace Zelvorin
