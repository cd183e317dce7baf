#pragma once

#include "services/ClientService.h"
#include "services/ClientStub.h"
#include "services/SystemVersion.h"

#include "Zelvorin/Core/Status.h"
#include "system.pb.h"

#include <QString>

#include <functional>
#include <memory>

namespace Zelvorin {

namespace Common {
class ServiceManager;
}

struct SystemClientServicePrivate;

// The controller's name, type, aperture, version and networks; restart, shutdown and the
// firmware update; follows the name, type, aperture and network changes.
class SystemClientService : public ClientService
{
    Q_OBJECT

public:
    // The key it is registered under, so callers look it up by its class.
    static constexpr const ClientServiceIdentity& Identity = ClientServiceIds::System;

    using FirmwareReplyCallback = std::function<void(const Norvex::System::UpdateFirmwareReply&)>;

    explicit SystemClientService(Common::ServiceManager* manager, QObject* parent = nullptr);
    ~SystemClientService() override;

    void setChannel(std::shared_ptr<grpc::Channel> channel) override;
    void startAsyncStreams(grpc::CompletionQueue* queue) override;
    void stopAsyncStreams() override;

    Core::Status getVersion(SystemVersion& version);
    Core::Status getSystemName(QString& name);
    Core::Status setSystemName(const QString& name);
    Core::Status getSystemType(Norvex::System::SystemType& type);
    Core::Status setSystemType(Norvex::System::SystemType type);
    Core::Status getAperture(double& aperture);
    Core::Status setAperture(double aperture);
    Core::Status getNetworkConfig(Norvex::System::SystemNetwork network, QString& mac, QString& ip, QString& netmask,
                                  QString& gateway);
    Core::Status setNetworkConfig(Norvex::System::SystemNetwork network, const QString& ip, const QString& netmask,
                                  const QString& gateway);
    Core::Status applyNetworkChanges();
    Core::Status restart();
    Core::Status shutdown();

    // Streams the image in 16384-byte chunks, each after the controller's reply to the one
    // before, and hands every reply to `callback` on the calling thread. Blocks for the whole
    // transfer, so it belongs on a worker thread; `cancel` can end it from another thread.
    Core::Status updateFirmware(const QString& fileName, FirmwareReplyCallback callback, CallCancel* cancel = nullptr);

signals:
    void systemNameChanged(QString name);
    void systemTypeChanged(Zelvorin::Norvex::System::SystemType systemType);
    void apertureChanged(double aperture);
    void networkConfigChanged(Zelvorin::Norvex::System::SystemNetwork network, QString mac, QString ip, QString nm,
                              QString gw);

private:
    void onEvent(const Norvex::System::Event& event);

    std::unique_ptr<SystemClientServicePrivate> d;
};

} // namespace Zelvorin
