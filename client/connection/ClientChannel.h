#pragma once

#include "connection/CallLimits.h"

#include <QObject>
#include <QString>

#include <memory>

namespace Zelvorin {

namespace Common {
class ServiceManager;
}

class ControllerWatch;
struct ClientChannelPrivate;
struct ConnectionProbe;

// The client's one TLS connection to a controller: it hands the channel to every client
// service, starts and stops their streams, and polls the channel's state once a second. Only a
// channel that leaves READY stops the streams.
class ClientChannel : public QObject
{
    Q_OBJECT

public:
    explicit ClientChannel(Common::ServiceManager* manager, QObject* parent = nullptr);
    ~ClientChannel() override;

    bool isConnected() const;
    QString host() const;
    // Why the last attempt to reach the host failed, as plain text; empty while none has failed.
    QString lastFailure() const;
    // What the calls of the current connection share: whether the controller answers, the
    // login's expiry, and how long a call waits. Each connection, and each login of it, has a
    // watch of its own: the one before ends with its connection or login, and the next takes over
    // its limits.
    std::shared_ptr<ControllerWatch> watch() const;
    // The limits of the current connection, which the next one takes over.
    CallLimits limits() const;
    // The login went while the channel stays (lost with the link past the grace, or no longer
    // taken): the watch of its calls ends, so they are cancelled and what they still tell goes
    // nowhere, and the next login's calls share a new one. Emits loginEnded.
    void endLogin();
    // How long a connected channel may stay out of READY before its streams and login are given
    // up: the limits' grace, or longer over a far link, long enough to connect again.
    std::chrono::milliseconds reconnectGrace() const;

signals:
    void hostDisconnected();
    void channelConnected();
    void channelDisconnected();
    void streamsStarted();
    void streamsStopped();
    // The login of the connection ended, the channel kept (endLogin); the host's going says
    // hostDisconnected instead.
    void loginEnded();
    // A stream the controller had ended is open again; `serviceId` is its client service's id().
    void streamReopened(QString serviceId);
    // An attempt to reach the host failed; `reason` is plain text for the operator.
    void connectionFailed(QString reason);
    // Whether the controller of the current connection answers (its watch's answeringChanged,
    // and true when a connection that was marked goes).
    void answeringChanged(bool answering);

public slots:
    void connectToHost(QString uri);
    void disconnectFromHost();
    void startAsyncStreams();
    void stopAsyncStreams();
    void restartAsyncStreams();
    void checkChannelStatus();

private:
    friend struct ConnectionProbe;

    void createCredentials();
    void watchConnection();
    void endWatch();
    void startLivenessCheck();
    void linkServices();
    void stopAllStreams();
    void probeFailure();
    void onProbeFinished(quint64 attempt, int code, QString message);

    std::unique_ptr<ClientChannelPrivate> d;
};

} // namespace Zelvorin
