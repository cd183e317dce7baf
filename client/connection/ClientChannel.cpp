#include "connection/ClientChannel.h"

#include "connection/AsyncClientThread.h"
#include "connection/AsyncSentCall.h"
#include "connection/ClientAuthenticator.h"
#include "connection/ConnectionFailure.h"
#include "connection/ConnectionLog.h"
#include "connection/ControllerWatch.h"
#include "connection/EmptyUnaryCall.h"
#include "connection/IClientService.h"
#include "connection/LivenessCheck.h"
#include "connection/LoginSession.h"
#include "connection/QueueTimer.h"
#include "connection/ReplyLimit.h"

#include "service/Service.h"
#include "service/ServiceManager.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <optional>
#include <functional>
#include <mutex>
#include <vector>

namespace Zelvorin {

namespace {

constexpr std::chrono::milliseconds StatusInterval{1000};
// gRPC's longest wait between two connection attempts, and the jitter it adds to it.
constexpr std::chrono::milliseconds ReconnectBackoff{1000};
constexpr double ReconnectJitter = 1.2;
// A keep-alive without a login: any answer, a refusal included, tells that the connection works,
// and it changes nothing on the controller.
constexpr const char* ProbeMethod = "/Zelvorin.Norvex.Auth.GrpcService/KeepAlive";
constexpr const char* AuthorityFile = "ca.crt";

} // namespace

// A call that tells why the channel cannot connect: gRPC fails it with the reason of the last
// attempt. It completes on the queue thread and is posted to the channel while that lives.
struct ConnectionProbe : Grpc::EmptyUnaryCall
{
    struct Relay
    {
        std::mutex mutex;
        ClientChannel* channel = nullptr;
    };

    // Waits `deadline` for an attempt that neither connects nor fails.
    void start(const std::shared_ptr<grpc::Channel>& channel, grpc::CompletionQueue* queue,
               std::chrono::milliseconds deadline)
    {
        QMutexLocker lock(&mutex);
        context.set_wait_for_ready(false);
        context.set_deadline(std::chrono::system_clock::now() + deadline);
        // An empty KeepAliveRequest: it has no fields.
        send(channel, ProbeMethod, queue);
    }

    void onFinished() override
    {
        {
            QMutexLocker lock(&mutex);
            markFinished();
        }
        const std::lock_guard lock(relay->mutex);
        ClientChannel* channel = relay->channel;
        if (!channel)
            return;
        const int code = status.error_code();
        const QString message = QString::fromStdString(status.error_message());
        const quint64 probed = attempt;
        QMetaObject::invokeMethod(
            channel, [channel, probed, code, message] { channel->onProbeFinished(probed, code, message); },
            Qt::QueuedConnection);
    }

    quint64 attempt = 0;
    std::shared_ptr<Relay> relay;
};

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
    std::shared_ptr<ControllerWatch> watch = std::make_shared<ControllerWatch>();
    QMetaObject::Connection answering;
    // Looks on the queue thread whether the controller of the connection has gone silent, and
    // asks a quiet one.
    std::unique_ptr<LivenessCheck> liveness;
    // Polls on the queue thread, so gRPC goes on reconnecting while the GUI thread is busy; what
    // the state means for the streams is decided on the GUI thread.
    std::unique_ptr<Grpc::QueueTimer> statePoll;
    // Since when a connected channel has been out of READY, while gRPC reconnects it.
    std::optional<std::chrono::steady_clock::time_point> outSince;
    std::shared_ptr<grpc::Channel> channel;
    std::shared_ptr<grpc::ChannelCredentials> channelCredentials;
    std::shared_ptr<grpc::CallCredentials> callCredentials;
    // Made at the first call that needs it: its queue initialises gRPC, which the program
    // need not wait for before its first window.
    std::unique_ptr<Grpc::AsyncClientThread> thread;
    // Streams may have been opened while the channel was not READY; they are stopped then too,
    // or the next start would find them and open nothing.
    bool streamsOpen = false;
    // Whether ca.crt could be read for the current attempt.
    bool rootsRead = false;
    QString lastFailure;
    quint64 attempt = 0;
    bool probing = false;
    std::weak_ptr<ConnectionProbe> probe;
    // The logouts sent and maybe still out: ended before the queue drains when the channel goes.
    std::vector<std::weak_ptr<Grpc::AsyncSentCall>> logouts;

    void keepLogout(const std::shared_ptr<Grpc::AsyncSentCall>& sent)
    {
        logouts.erase(std::remove_if(logouts.begin(), logouts.end(),
                                     [](const std::weak_ptr<Grpc::AsyncSentCall>& out) { return out.expired(); }),
                      logouts.end());
        if (sent)
            logouts.push_back(sent);
    }
    std::shared_ptr<ConnectionProbe::Relay> relay = std::make_shared<ConnectionProbe::Relay>();
    // Shared with every credentials plug-in this channel made; released before the channel goes.
    std::shared_ptr<ClientAuthenticator::Source> loginSource = std::make_shared<ClientAuthenticator::Source>(manager);

    grpc::CompletionQueue* completionQueue()
    {
        if (!thread) {
            thread = std::make_unique<Grpc::AsyncClientThread>();
            thread->start();
        }
        return thread->completionQueue();
    }
};

ClientChannel::ClientChannel(Common::ServiceManager* manager, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<ClientChannelPrivate>(manager))
{
    d->relay->channel = this;
    watchConnection();
}

ClientChannel::~ClientChannel()
{
    {
        // A probe answered from now on finds nobody to tell.
        const std::lock_guard lock(d->relay->mutex);
        d->relay->channel = nullptr;
    }
    d->statePoll.reset();
    disconnectFromHost();
    // gRPC may still ask a plug-in for a call that is ending; it finds nothing from now on.
    d->loginSource->release();
    d->forEachClientService([](IClientService& client, Common::Service&) { client.setLink({}); });
    for (const std::weak_ptr<Grpc::AsyncSentCall>& out : d->logouts) {
        if (const std::shared_ptr<Grpc::AsyncSentCall> sent = out.lock())
            sent->cancel();
    }
    if (d->thread)
        d->thread->stop();
}

bool ClientChannel::isConnected() const
{
    return d->connected;
}

QString ClientChannel::host() const
{
    return d->host;
}

QString ClientChannel::lastFailure() const
{
    return d->lastFailure;
}

std::shared_ptr<ControllerWatch> ClientChannel::watch() const
{
    return d->watch;
}

CallLimits ClientChannel::limits() const
{
    return d->watch->limits();
}

void ClientChannel::watchConnection()
{
    disconnect(d->answering);
    d->answering = ControllerWatch::follow(d->watch, &ControllerWatch::answeringChanged, this,
                                           [this](bool answering) { emit answeringChanged(answering); });
}

void ClientChannel::createCredentials()
{
    d->callCredentials = grpc::MetadataCredentialsFromPlugin(std::make_unique<ClientAuthenticator>(d->loginSource));
    QByteArray roots;
    QFile file(QString::fromLatin1(AuthorityFile));
    if (file.open(QIODevice::ReadOnly)) {
        roots = file.readAll();
        file.close();
    } else {
        qCWarning(lcConnection, "Failed to read CA cert");
    }
    d->rootsRead = !roots.isEmpty();
    // Without our authority there is no channel at all: an empty root text would make gRPC trust
    // every public authority, and the password would go to whoever holds such a certificate.
    if (!d->rootsRead) {
        d->channelCredentials.reset();
        return;
    }
    grpc::SslCredentialsOptions options;
    options.pem_root_certs = roots.toStdString();
    d->channelCredentials = grpc::SslCredentials(options);
}

void ClientChannel::connectToHost(QString uri)
{
    if (d->channel || !d->host.isEmpty())
        disconnectFromHost();
    // Read at every connection, so a ca.crt put in place meanwhile needs no restart.
    createCredentials();
    d->host = uri;
    d->lastFailure.clear();
    ++d->attempt;
    d->outSince.reset();
    if (!d->channelCredentials) {
        const QString where = QFileInfo(QString::fromLatin1(AuthorityFile)).absoluteFilePath();
        d->lastFailure = tr("No connection: the authority file ca.crt is missing or unreadable. It is looked for "
                            "as %1.")
                             .arg(where);
        emit connectionFailed(d->lastFailure);
        return;
    }
    grpc::ChannelArguments arguments;
    arguments.SetInt("grpc.keepalive_time_ms", 1000);
    arguments.SetInt("grpc.keepalive_timeout_ms", 1000);
    arguments.SetInt("grpc.max_reconnect_backoff_ms", int(ReconnectBackoff.count()));
    arguments.SetInt("grpc.keepalive_permit_without_calls", 0);
    arguments.SetInt("grpc.http2.max_pings_without_data", 2);
    const auto credentials = grpc::CompositeChannelCredentials(d->channelCredentials, d->callCredentials);
    d->channel = grpc::experimental::CreateCustomChannelWithInterceptors(d->host.toStdString(), credentials, arguments,
                                                                        Grpc::channelInterceptors());
    linkServices();
    d->setChannel(d->channel);
    d->channel->GetState(true);
    d->statePoll =
        std::make_unique<Grpc::QueueTimer>(d->completionQueue(), StatusInterval, [this, polled = d->channel] {
            polled->GetState(true);
            QMetaObject::invokeMethod(this, &ClientChannel::checkChannelStatus, Qt::QueuedConnection);
        });
    d->statePoll->start();
    startLivenessCheck();
}

// The liveness check of the current watch, on the queue thread.
void ClientChannel::startLivenessCheck()
{
    d->liveness = std::make_unique<LivenessCheck>(d->channel, d->completionQueue(), d->watch);
}

void ClientChannel::linkServices()
{
    d->forEachClientService([this](IClientService& client, Common::Service& service) {
        IClientService::ChannelLink link;
        link.watch = d->watch;
        // Asking wakes an idle channel: a stream that went with the link waits for it.
        link.mayReopen = [this] { return d->channel && d->channel->GetState(true) == GRPC_CHANNEL_READY; };
        link.reopened = [this, id = service.id()] { emit streamReopened(id); };
        client.setLink(std::move(link));
    });
}

void ClientChannel::disconnectFromHost()
{
    // A host without a channel: its authority file was missing.
    if (!d->channel && !d->host.isEmpty()) {
        d->host.clear();
        d->lastFailure.clear();
        ++d->attempt;
        endWatch();
        emit hostDisconnected();
        return;
    }
    if (!d->channel)
        return;
    d->statePoll.reset();
    if (const std::shared_ptr<ConnectionProbe> probe = d->probe.lock())
        probe->cancel();
    if (d->connected) {
        // Sent before the streams and the channel go, and not waited for: the call keeps its stub.
        const QSharedPointer<Common::Service> session = findLoginSession(d->manager);
        if (auto* login = dynamic_cast<LoginSession*>(session.data()))
            d->keepLogout(login->sendLogout(d->completionQueue()));
        stopAllStreams();
        emit streamsStopped();
        d->connected = false;
        emit channelDisconnected();
        qCDebug(lcConnection, "disconnectFromHost: Finished!");
    } else if (d->streamsOpen) {
        stopAllStreams();
        emit streamsStopped();
    }
    d->channel.reset();
    d->host.clear();
    d->lastFailure.clear();
    ++d->attempt;
    d->setChannel(nullptr);
    endWatch();
    emit hostDisconnected();
}

// Everything given on the connection ends with it: its calls are cancelled, and what they still
// tell goes nowhere. The next connection has a fresh watch with the same limits: nothing an
// earlier one learnt, or a call of it still tells, reaches that one.
void ClientChannel::endWatch()
{
    d->liveness.reset();
    const bool wasMarked = d->watch->isNotAnswering();
    d->watch->end();
    d->watch = std::make_shared<ControllerWatch>(d->watch->limits());
    watchConnection();
    if (wasMarked)
        emit answeringChanged(true);
}

// The stubs are made again, as each carries the watch its calls share.
void ClientChannel::endLogin()
{
    if (!d->channel)
        return;
    endWatch();
    startLivenessCheck();
    linkServices();
    d->setChannel(d->channel);
    emit loginEnded();
}

void ClientChannel::checkChannelStatus()
{
    const bool previous = d->connected;
    const bool ready = d->channel && d->channel->GetState(true) == GRPC_CHANNEL_READY;
    if (ready || !d->channel || !previous) {
        d->outSince.reset();
    } else {
        // gRPC reconnects a dropped connection by itself; over a far link that takes a few round
        // trips, and the login and the streams, which reopen once it is READY, wait for it.
        const auto now = std::chrono::steady_clock::now();
        if (!d->outSince)
            d->outSince = now;
        if (now - *d->outSince < reconnectGrace())
            return;
        d->outSince.reset();
    }
    d->connected = ready;
    // Only the channel leaving READY stops the streams; a stream the controller ended while it
    // stays READY is opened again by its service.
    const bool lost = previous && !d->connected;
    // Streams opened after the loss was seen died with the channel as well.
    if (lost || (d->streamsOpen && !d->connected)) {
        stopAllStreams();
        emit streamsStopped();
    }
    if (lost)
        endLogin();
    if (d->connected)
        d->lastFailure.clear();
    if (lost)
        emit channelDisconnected();
    else if (!previous && d->connected)
        emit channelConnected();
    else if (d->channel && !d->connected)
        probeFailure();
}

// A link that came back within the grace must be able to connect within it: one back-off of gRPC
// after the last refused attempt, the poll that sees it, and a handshake over the measured round
// trip; over a far link that outlasts the grace's floor.
std::chrono::milliseconds ClientChannel::reconnectGrace() const
{
    const auto backoff = std::chrono::milliseconds(std::lround(double(ReconnectBackoff.count()) * ReconnectJitter));
    const std::chrono::milliseconds attempt =
        backoff + StatusInterval + ControllerWatch::HandshakeRoundTrips * d->watch->roundTripEstimate();
    return std::max(d->watch->limits().reconnectGrace, attempt);
}

// One probe at a time; each tells the outcome of the attempt it waited for.
void ClientChannel::probeFailure()
{
    if (d->probing || !d->channel)
        return;
    d->probing = true;
    auto probe = std::make_shared<ConnectionProbe>();
    probe->relay = d->relay;
    probe->attempt = d->attempt;
    d->probe = probe;
    probe->start(d->channel, d->completionQueue(), d->watch->limits().probeDeadline);
}

void ClientChannel::onProbeFinished(quint64 attempt, int code, QString message)
{
    d->probing = false;
    if (attempt != d->attempt || d->connected)
        return;
    const ConnectionFailure failure = ConnectionFailure::fromCall(code, message.toStdString(), d->host, d->rootsRead);
    if (failure.reason == ConnectionFailure::None)
        return;
    qCDebug(lcConnection).noquote() << "Connecting to" << d->host << "failed:" << message;
    d->lastFailure = failure.text;
    emit connectionFailed(failure.text);
}

void ClientChannel::startAsyncStreams()
{
    grpc::CompletionQueue* queue = d->completionQueue();
    linkServices();
    d->forEachClientService([queue](IClientService& client, Common::Service&) { client.startAsyncStreams(queue); });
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
        qCDebug(lcConnection).noquote() << "stopAsyncStreams:" << service.name();
        client.stopAsyncStreams();
    });
    d->streamsOpen = false;
}

} // namespace Zelvorin
