#include "services/TimeClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "time.grpc.pb.h"

namespace Zelvorin {

using namespace Norvex::Time;
using Stub = GrpcService::Stub;
using EventStream = Grpc::AsyncClientStream<EventRequest, Event>;

struct TimeClientServicePrivate
{
    explicit TimeClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    Common::ServiceManager* manager;
    ClientStub<GrpcService> stub;
    std::unique_ptr<EventStream> eventStream;
};

TimeClientService::TimeClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
    , d(std::make_unique<TimeClientServicePrivate>(manager))
{
}

TimeClientService::~TimeClientService() = default;

void TimeClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel));
}

void TimeClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    // clang-format off
    startStream(d->eventStream, queue, d->stub.streamFactory(&Stub::AsyncGetEvents),
                [this](Event& event) {
                    if (!event.has_time())
                        return;
                    const GetTimeStatusReply& time = event.time();
                    emit timeStatusChanged(QString::fromStdString(time.sources()),
                                           QString::fromStdString(time.sourcestats()),
                                           QString::fromStdString(time.tracking()));
                },
                QStringLiteral("Time Event"));
    // clang-format on
}

void TimeClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
}

Core::Status TimeClientService::getTimeStatus(QString& sources, QString& stats, QString& tracking)
{
    return d->stub.call(&Stub::GetTimeStatus, GetTimeStatusRequest(), [&](const auto& reply) {
        sources = QString::fromStdString(reply.sources());
        stats = QString::fromStdString(reply.sourcestats());
        tracking = QString::fromStdString(reply.tracking());
    });
}

Core::Status TimeClientService::getDateAndTime(qint64& time)
{
    return d->stub.call(&Stub::GetDateAndTime, GetDateAndTimeRequest(),
                        [&](const auto& reply) { time = reply.timestamp(); });
}

Core::Status TimeClientService::setDateAndTime(qint64 time)
{
    SetDateAndTimeRequest request;
    request.set_timestamp(time);
    return d->stub.call(&Stub::SetDateAndTime, request);
}

Core::Status TimeClientService::getPtpDomain(int& domain)
{
    return d->stub.call(&Stub::GetPtpDomain, GetPtpDomainRequest(),
                        [&](const auto& reply) { domain = reply.domain(); });
}

Core::Status TimeClientService::setPtpDomain(int domain)
{
    SetPtpDomainRequest request;
    request.set_domain(domain);
    return d->stub.call(&Stub::SetPtpDomain, request);
}

Core::Status TimeClientService::getNtpServers(QList<QString>& servers)
{
    return d->stub.call(&Stub::GetNtpServers, GetNtpServersRequest(), [&](const auto& reply) {
        for (const std::string& server : reply.server())
            servers.append(QString::fromStdString(server));
    });
}

Core::Status TimeClientService::addNtpServer(const QString& server)
{
    AddNtpServerRequest request;
    request.set_server(server.toStdString());
    return d->stub.call(&Stub::AddNtpServer, request);
}

Core::Status TimeClientService::deleteNtpServer(const QString& server)
{
    DeleteNtpServerRequest request;
    request.set_server(server.toStdString());
    return d->stub.call(&Stub::DeleteNtpServer, request);
}

} // namespace Zelvorin
