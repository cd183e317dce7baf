#pragma once

#include "connection/IClientService.h"
#include "connection/StreamReopener.h"
#include "services/ClientServiceIdentity.h"

#include "service/Service.h"

#include <QMutex>

#include <memory>

namespace Zelvorin {

class ControllerWatch;

// What all client services share: their identity, no dependencies, automatic start-up, start
// and stop that only flip the running flag, the channel's watch and the reopening of ended
// streams. Each service adds its stub and streams.
class ClientService : public Common::Service, public IClientService
{
    Q_OBJECT

public:
    ClientService(const ClientServiceIdentity& identity, QObject* parent);
    ~ClientService() override;

    QString id() override;
    QString name() override;
    QStringList dependencies() override;
    bool start() override;
    bool stop() override;

    void setLink(ChannelLink link) override;
    // The watch of the channel the service was linked to; one of its own before that. Safe on any
    // thread; what a job needs of it is better taken when the job is given.
    std::shared_ptr<ControllerWatch> watch() const;

protected:
    static constexpr int ReadAhead = StreamReopener::ReadAhead;

    // The one way a service opens a stream: a stream the controller ends, with OK or an error,
    // is opened again alone after a back-off, until the service stops it.
    template <class Request, class Reply>
    void startStream(std::unique_ptr<Grpc::AsyncClientStream<Request, Reply>>& stream, grpc::CompletionQueue* queue,
                     typename Grpc::AsyncClientStream<Request, Reply>::Factory factory,
                     typename Grpc::AsyncClientStream<Request, Reply>::Handler onMessage, const QString& name,
                     int readAhead = ReadAhead)
    {
        reopener.start(stream, queue, std::move(factory), std::move(onMessage), name, readAhead);
    }

    template <class Stream>
    void stopStream(std::unique_ptr<Stream>& stream)
    {
        reopener.stop(stream);
    }

private:
    const ClientServiceIdentity identity;
    // Written by the channel on the GUI thread, read by calls on the pools.
    mutable QMutex watchMutex;
    std::shared_ptr<ControllerWatch> channelWatch;
    StreamReopener reopener;
};

} // namespace Zelvorin
