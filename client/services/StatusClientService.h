#pragma once

#include "services/ClientService.h"

#include "Zelvorin/Core/Status.h"
#include "status.pb.h"

#include <QList>
#include <QString>

#include <memory>

namespace Zelvorin {

namespace Common {
class ServiceManager;
}

struct StatusClientServicePrivate;

// Passes the controller's live status on as signals and reads and sets its UDP status output.
class StatusClientService : public ClientService
{
    Q_OBJECT

public:
    // The key it is registered under, so callers look it up by its class.
    static constexpr const ClientServiceIdentity& Identity = ClientServiceIds::Status;

    explicit StatusClientService(Common::ServiceManager* manager, QObject* parent = nullptr);
    ~StatusClientService() override;

    void setChannel(std::shared_ptr<grpc::Channel> channel) override;
    void startAsyncStreams(grpc::CompletionQueue* queue) override;
    void stopAsyncStreams() override;

    Core::Status getUdpSupportedRates(QList<int>& rates);
    Core::Status getUdpEnable(bool& enable);
    Core::Status setUdpEnable(bool enable);
    Core::Status getUdpType(Norvex::Status::UdpType& type);
    Core::Status setUdpType(Norvex::Status::UdpType type);
    Core::Status getUdpIpAddress(QString& ip);
    Core::Status setUdpIpAddress(const QString& ip);
    Core::Status getUdpPort(int& port);
    Core::Status setUdpPort(int port);
    Core::Status getUdpRate(int& rate);
    Core::Status setUdpRate(int rate);
    Core::Status getUdpEndian(bool& littleEndian);
    Core::Status setUdpEndian(bool littleEndian);

    // Statuses a receiver that fell behind may find waiting at once; older ones are skipped.
    static constexpr qsizetype BatchCapacity = 1024;

signals:
    // Emitted on the service's (GUI) thread with every status that arrived since the last
    // emission, oldest first: one posted event at a time, whatever the stream's rate. `skipped`
    // counts the older statuses dropped because the receiver fell more than a batch behind.
    void statusesReceived(QList<Zelvorin::Norvex::Status::Status> statuses, qint64 skipped);

private:
    std::unique_ptr<StatusClientServicePrivate> d;
};

} // namespace Zelvorin
