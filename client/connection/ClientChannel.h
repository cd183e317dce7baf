#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace Zelvorin {

namespace Common {
class ServiceManager;
}

struct ClientChannelPrivate;

// The client's one TLS connection to a controller: it hands the channel to every client
// service, starts and stops their streams, and polls the channel's state once a second.
class ClientChannel : public QObject
{
    Q_OBJECT

public:
    explicit ClientChannel(Common::ServiceManager* manager, QObject* parent = nullptr);
    ~ClientChannel() override;

    bool isConnected() const;
    QString host() const;

signals:
    void hostDisconnected();
    void channelConnected();
    void channelDisconnected();
    void streamsStarted();
    void streamsStopped();

public slots:
    void connectToHost(QString uri);
    void disconnectFromHost();
    void startAsyncStreams();
    void stopAsyncStreams();
    void restartAsyncStreams();
    void checkChannelStatus();

private:
    void createCredentials();
    void stopAllStreams();

    std::unique_ptr<ClientChannelPrivate> d;
};

} // namespace Zelvorin
