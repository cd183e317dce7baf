#pragma once

#include "services/ClientService.h"

#include "Zelvorin/Core/Status.h"
#include "location.pb.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <memory>

namespace Zelvorin {

namespace Common {
class ServiceManager;
}

struct LocationClientServicePrivate;

// Reads and sets where the controller takes the antenna's position from (its location device
// or an entered position), and follows the location, attitude and device changes.
class LocationClientService : public ClientService
{
    Q_OBJECT

public:
    // The key it is registered under, so callers look it up by its class.
    static constexpr const ClientServiceIdentity& Identity = ClientServiceIds::Location;

    explicit LocationClientService(Common::ServiceManager* manager, QObject* parent = nullptr);
    ~LocationClientService() override;

    void setChannel(std::shared_ptr<grpc::Channel> channel) override;
    void startAsyncStreams(grpc::CompletionQueue* queue) override;
    void stopAsyncStreams() override;

    Core::Status getLocationConfig(bool& useDevice);
    Core::Status setLocationConfig(bool useDevice);
    Core::Status getLocation(Norvex::Location::Location& location);
    Core::Status setLocation(double latitude, double longitude, double altitude);
    Core::Status getAttitude(Norvex::Location::Attitude& attitude);
    // Inserts id -> display name per streamed device; a key seen again takes the later name.
    Core::Status getSupportedDevices(QMap<QString, QString>& devices);
    Core::Status getDeviceEnable(bool& enable);
    Core::Status setDeviceEnable(bool enable);
    // Appends the offered features after what the list holds.
    Core::Status getDeviceFeatures(QList<Norvex::Location::DeviceFeatures>& features);
    Core::Status getDevice(QString& id);
    Core::Status setDevice(const QString& id);
    Core::Status getDeviceConfig(QString& ip, quint16& port);
    Core::Status setDeviceConfig(const QString& ip, quint16 port);
    Core::Status getDeviceOffset(double& offset);
    Core::Status setDeviceOffset(double offset);

signals:
    void locationConfigChanged(bool useDevice);
    void enableChanged(bool enable);
    void deviceChanged(QString id);
    void deviceConfigChanged(QString ip, quint16 port);
    void deviceOffsetChanged(double offset);
    void locationReceived(Zelvorin::Norvex::Location::Location location);
    void attitudeReceived(Zelvorin::Norvex::Location::Attitude attitude);

private slots:
    void onEvent(Zelvorin::Norvex::Location::Event event);

private:
    std::unique_ptr<LocationClientServicePrivate> d;
};

} // namespace Zelvorin
