/*
 * Reads and sets the controller's clock, PTP domain and NTP servers, and emits a signal when its
 * event stream brings a time status. The requests and the stream share one stub, which gets its
 * channel from setChannel, so that comes before the other calls. Status texts follow two paths
 * with the same three fields: on request through getTimeStatus, or pushed through the stream's
 * handler.
 */
#include "services/TimeClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "time.grpc.pb.h"

namespace Zelvorin {

namespace TimeRpc = Norvex::Time;
using TimeStub = TimeRpc::GrpcService::Stub;
using TimeEventStream = Grpc::AsyncClientStream<TimeRpc::EventRequest, TimeRpc::Event>;

struct TimeClientServicePrivate
{
    explicit TimeClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    Common::ServiceManager* manager;
    ClientStub<TimeRpc::GrpcService> stub;
    // Declared after the stub, so it is destroyed first, while the stub its call came from still
    // exists.
    std::unique_ptr<TimeEventStream> eventStream;
};

// No meta-type registration is needed here: the signal carries only QString, which Qt already
// knows.
TimeClientService::TimeClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
    , d(std::make_unique<TimeClientServicePrivate>(manager))
{
}

TimeClientService::~TimeClientService() = default;

void TimeClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel), watch());
}

void TimeClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    // clang-format off
    startStream(d->eventStream, queue, d->stub.streamFactory(&TimeStub::AsyncGetEvents),
                [this](TimeRpc::Event& event) {
                    // Without this check an event that holds no time would yield the protobuf
                    // default, and receivers would get three empty texts as if they were a status.
                    if (!event.has_time())
                        return;
                    const TimeRpc::GetTimeStatusReply& time = event.time();
                    // The conversions make copies, so nothing refers to the event after the
                    // handler returns. Directly connected slots run on this same thread and must
                    // not touch widgets.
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
    return d->stub.call(&TimeStub::GetTimeStatus, TimeRpc::GetTimeStatusRequest(), [&](const auto& reply) {
        sources = QString::fromStdString(reply.sources());
        stats = QString::fromStdString(reply.sourcestats());
        tracking = QString::fromStdString(reply.tracking());
    });
}

Core::Status TimeClientService::getDateAndTime(qint64& time)
{
    // Whole seconds: 86400 is 1970-01-02 00:00:00 UTC. A value in milliseconds has to be divided
    // by 1000 before setDateAndTime.
    return d->stub.call(&TimeStub::GetDateAndTime, TimeRpc::GetDateAndTimeRequest(),
                        [&](const auto& reply) { time = reply.timestamp(); });
}

Core::Status TimeClientService::setDateAndTime(qint64 time)
{
    TimeRpc::SetDateAndTimeRequest request;
    request.set_timestamp(time);
    return d->stub.call(&TimeStub::SetDateAndTime, request);
}

Core::Status TimeClientService::getPtpDomain(int& domain)
{
    return d->stub.call(&TimeStub::GetPtpDomain, TimeRpc::GetPtpDomainRequest(),
                        [&](const auto& reply) { domain = reply.domain(); });
}

Core::Status TimeClientService::setPtpDomain(int domain)
{
    TimeRpc::SetPtpDomainRequest request;
    // Not range-checked here; a PTP domain number is a single octet, so it lies between 0 and 255.
    request.set_domain(domain);
    return d->stub.call(&TimeStub::SetPtpDomain, request);
}

Core::Status TimeClientService::getNtpServers(QList<QString>& servers)
{
    return d->stub.call(&TimeStub::GetNtpServers, TimeRpc::GetNtpServersRequest(), [&](const auto& reply) {
        // The list is not cleared first: reading two servers twice into the same list leaves four
        // entries, so pass an empty one for a fresh view.
        for (const std::string& server : reply.server())
            servers.append(QString::fromStdString(server));
    });
}

Core::Status TimeClientService::addNtpServer(const QString& server)
{
    TimeRpc::AddNtpServerRequest request;
    request.set_server(server.toStdString());
    return d->stub.call(&TimeStub::AddNtpServer, request);
}

Core::Status TimeClientService::deleteNtpServer(const QString& server)
{
    TimeRpc::DeleteNtpServerRequest request;
    // The entry is named by its text, not its position, so pass it as getNtpServers returned it.
    request.set_server(server.toStdString());
    return d->stub.call(&TimeStub::DeleteNtpServer, request);
}

} // namespace Zelvorin
