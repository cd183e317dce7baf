#pragma once

#include "services/ClientService.h"

#include "Zelvorin/Core/Status.h"
#include "dehydrator.pb.h"

#include <QString>

#include <memory>

namespace Zelvorin {

namespace Common {
class ServiceManager;
}

struct DehydratorClientServicePrivate;

// Reads and sets the dehydrator's polling settings and passes its live status and the
// settings' changes on as signals.
class DehydratorClientService : public ClientService
{
    Q_OBJECT

public:
    // The key it is registered under, so callers look it up by its class.
    static constexpr const ClientServiceIdentity& Identity = ClientServiceIds::Dehydrator;

    explicit DehydratorClientService(Common::ServiceManager* manager, QObject* parent = nullptr);
    ~DehydratorClientService() override;

    void setChannel(std::shared_ptr<grpc::Channel> channel) override;
    void startAsyncStreams(grpc::CompletionQueue* queue) override;
    void stopAsyncStreams() override;

    Core::Status getCurrentStatus(Norvex::Dehydrator::Status& status);
    Core::Status getEnable(bool& enable);
    Core::Status getIpAddress(QString& ip);
    Core::Status getSnmpCommunity(QString& community);
    Core::Status getPollRate(int& rate);

public slots:
    Core::Status setEnable(bool enable);
    Core::Status setIpAddress(const QString& ip);
    Core::Status setSnmpCommunity(const QString& community);
    Core::Status setPollRate(int rate);

signals:
    // Emitted on the completion-queue thread with copies of what the streams carry.
    void statusReady(Zelvorin::Norvex::Dehydrator::Status status);
    void onEnableChanged(bool enable);
    void onIpAddressChanged(QString ipAddress);
    void onSnmpCommunityChanged(QString community);
    void onPollRateChanged(int rate);

private:
    void dispatch(const Norvex::Dehydrator::Event& event);

    std::unique_ptr<DehydratorClientServicePrivate> d;
};

} // namespace Zelvorin
