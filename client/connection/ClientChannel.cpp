#include "connection/ClientChannel.h"

#include "connection/AsyncClientThread.h"
#include "connection/ClientAuthenticator.h"
#include "services/AuthClientService.h"
#include "services/GetClientService.h"
#include "services/IClientService.h"

#include "service/Service.h"
#include "service/ServiceManager.h"

#include <QDebug>
#include <QFile>
#include <QTimer>

#include <grpcpp/channel.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include <atomic>
#include <functional>

namespace Zelvorin {

namespace {

constexpr int StatusIntervalMs = 1000;

} // namespace

struct ClientChannelPrivate
{
    explicit ClientChannelPrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    // Every registered client service, in the manager's identifier order.
    void forEachClientService(const std::function<void(IClientService&, Common::Service&)>& operation) const
    {
        for (const QWeakPointer<Common::Service>& weak : manager->getServices()) {
            const QSharedPointer<Common::Service> service = weak.toStrongRef();
            if (auto* client = dynamic_cast<IClientService*>(service.data()))
                operation(*client, *service);
        }
    }

    void setChannel(const std::shared_ptr<grpc::Channel>& next) const
    {
        forEachClientService([&next](IClientService& client, Common::Service&) { client.setChannel(next); });
    }

    bool connected = false;
    QString host;
    Common::ServiceManager* manager;
    std::unique_ptr<QTimer> statusTimer;
    std::shared_ptr<grpc::Channel> channel;
    std::shared_ptr<grpc::ChannelCredentials> channelCredentials;
    std::shared_ptr<grpc::CallCredentials> callCredentials;
    Grpc::AsyncClientThread thread;
    // Streams may have been opened while the channel was not READY; they are stopped then too,
    // or the next start would find them and open nothing.
    bool streamsOpen = false;
    // Streams that ended without being stopped since they were started.
    std::shared_ptr<std::atomic_int> endedStreams = std::make_shared<std::atomic_int>(0);
};

ClientChannel::ClientChannel(Common::ServiceManager* manager, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<ClientChannelPrivate>(manager))
{
    d->statusTimer = std::make_unique<QTimer>();
    connect(d->statusTimer.get(), &QTimer::timeout, this, &ClientChannel::checkChannelStatus);
    d->thread.start();
    createCredentials();
}

ClientChannel::~ClientChannel()
{
    d->statusTimer->stop();
    disconnectFromHost();
    d->thread.stop();
}

bool ClientChannel::isConnected() const
{
    return d->connected;
}

QString ClientChannel::host() const
{
    return d->host;
}

void ClientChannel::createCredentials()
{
    d->callCredentials = grpc::MetadataCredentialsFromPlugin(std::make_unique<ClientAuthenticator>(d->manager));
    QByteArray roots;
    QFile file(QStringLiteral("ca.crt"));
    if (file.open(QIODevice::ReadOnly)) {
        roots = file.readAll();
        file.close();
    } else {
        qDebug("Failed to read CA cert");
    }
    grpc::SslCredentialsOptions options;
    options.pem_root_certs = roots.toStdString();
    d->channelCredentials = grpc::SslCredentials(options);
}

void ClientChannel::connectToHost(QString uri)
{
    if (d->channel)
        disconnectFromHost();
    d->host = uri;
    grpc::ChannelArguments arguments;
    arguments.SetInt("grpc.keepalive_time_ms", 1000);
    arguments.SetInt("grpc.keepalive_timeout_ms", 1000);
    arguments.SetInt("grpc.max_reconnect_backoff_ms", 1000);
    arguments.SetInt("grpc.keepalive_permit_without_calls", 0);
    arguments.SetInt("grpc.http2.max_pings_without_data", 2);
    const auto credentials = grpc::CompositeChannelCredentials(d->channelCredentials, d->callCredentials);
    d->channel = grpc::CreateCustomChannel(d->host.toStdString(), credentials, arguments);
    d->setChannel(d->channel);
    d->channel->GetState(true);
    d->statusTimer->start(StatusIntervalMs);
}

void ClientChannel::disconnectFromHost()
{
    if (!d->channel)
        return;
    d->statusTimer->stop();
    if (d->connected) {
        if (const auto auth = getClientService<AuthClientService>(d->manager, QString::fromLatin1(ClientServiceIds::Auth.id)))
            auth->logout();
        stopAllStreams();
        emit streamsStopped();
        d->connected = false;
        emit channelDisconnected();
        qDebug("disconnectFromHost: Finished!");
    } else if (d->streamsOpen) {
        stopAllStreams();
        emit streamsStopped();
    }
    d->channel.reset();
    d->host.clear();
    d->setChannel(nullptr);
    emit hostDisconnected();
}

void ClientChannel::checkChannelStatus()
{
    const bool previous = d->connected;
    if (d->channel)
        d->connected = d->channel->GetState(true) == GRPC_CHANNEL_READY;
    else
        d->connected = false;
    // A drop shorter than the poll interval, or a controller that cut its streams, leaves the
    // channel READY with dead streams; it is taken as a loss, so the operator logs in again and
    // every stream opens anew instead of the views freezing on the last status.
    if (d->connected && d->streamsOpen && d->endedStreams->load() > 0) {
        qDebug("checkChannelStatus: streams ended while connected");
        d->connected = false;
    }
    const bool lost = previous && !d->connected;
    // Streams opened after the loss was seen died with the channel as well.
    if (lost || (d->streamsOpen && !d->connected)) {
        stopAllStreams();
        emit streamsStopped();
    }
    if (lost)
        emit channelDisconnected();
    else if (!previous && d->connected)
        emit channelConnected();
}

void ClientChannel::startAsyncStreams()
{
    grpc::CompletionQueue* queue = d->thread.completionQueue();
    d->endedStreams->store(0);
    d->forEachClientService([this, queue](IClientService& client, Common::Service&) {
        client.setStreamEndCounter(d->endedStreams);
        client.startAsyncStreams(queue);
    });
    d->streamsOpen = true;
    emit streamsStarted();
}

void ClientChannel::stopAsyncStreams()
{
    stopAllStreams();
    emit streamsStopped();
}

void ClientChannel::restartAsyncStreams()
{
    stopAsyncStreams();
    startAsyncStreams();
}

void ClientChannel::stopAllStreams()
{
    d->forEachClientService([](IClientService& client, Common::Service& service) {
        qDebug().noquote() << "stopAsyncStreams:" << service.name();
        client.stopAsyncStreams();
    });
    d->streamsOpen = false;
}

} // namespace Zelvorin
