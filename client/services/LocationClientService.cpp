#include "services/LocationClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "location.grpc.pb.h"

namespace Zelvorin {

using namespace Norvex::Location;
using Stub = GrpcService::Stub;
using EventStream = Grpc::AsyncClientStream<EventRequest, Event>;

struct LocationClientServicePrivate
{
    explicit LocationClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    Common::ServiceManager* manager;
    ClientStub<GrpcService> stub;
    std::unique_ptr<EventStream> eventStream; // declared after the stub, so it goes first
};

LocationClientService::LocationClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    qRegisterMetaType<Event>();
    qRegisterMetaType<Location>();
    qRegisterMetaType<Attitude>();
    d = std::make_unique<LocationClientServicePrivate>(manager);
}

LocationClientService::~LocationClientService() = default;

void LocationClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel));
}

void LocationClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&Stub::AsyncGetEvents), [this](Event& event) { onEvent(event); },
        QStringLiteral("Location Event"));
}

void LocationClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
}

Core::Status LocationClientService::getLocationConfig(bool& useDevice)
{
    return d->stub.call(&Stub::GetLocationConfig, GetLocationConfigRequest(),
                        [&](const GetLocationConfigReply& reply) { useDevice = reply.usedevice(); });
}

Core::Status LocationClientService::setLocationConfig(bool useDevice)
{
    SetLocationConfigRequest request;
    request.set_usedevice(useDevice);
    return d->stub.call(&Stub::SetLocationConfig, request);
}

Core::Status LocationClientService::getLocation(Location& location)
{
    return d->stub.call(&Stub::GetLocation, GetLocationRequest(),
                        [&](const GetLocationReply& reply) { location = reply.location(); });
}

Core::Status LocationClientService::setLocation(double latitude, double longitude, double altitude)
{
    SetLocationRequest request;
    CoordGps* position = request.mutable_location();
    position->set_lat(latitude);
    position->set_lon(longitude);
    position->set_alt(altitude);
    return d->stub.call(&Stub::SetLocation, request);
}

Core::Status LocationClientService::getAttitude(Attitude& attitude)
{
    return d->stub.call(&Stub::GetAttitude, GetAttitudeRequest(),
                        [&](const GetAttitudeReply& reply) { attitude = reply.attitude(); });
}

// The last reply's status decides; an empty list is success.
Core::Status LocationClientService::getSupportedDevices(QMap<QString, QString>& devices)
{
    return d->stub.read(&Stub::GetSupportedDevices, GetSupportedDevicesRequest(),
                        [&](const GetSupportedDevicesReply& reply, Core::Status& result) {
                            devices.insert(QString::fromStdString(reply.id()), QString::fromStdString(reply.name()));
                            result = Detail::replyStatus(reply);
                            return true;
                        });
}

Core::Status LocationClientService::getDeviceEnable(bool& enable)
{
    return d->stub.call(&Stub::GetDeviceEnable, GetDeviceEnableRequest(),
                        [&](const GetDeviceEnableReply& reply) { enable = reply.enable(); });
}

Core::Status LocationClientService::setDeviceEnable(bool enable)
{
    SetDeviceEnableRequest request;
    request.set_enable(enable);
    return d->stub.call(&Stub::SetDeviceEnable, request);
}

Core::Status LocationClientService::getDeviceFeatures(QList<DeviceFeatures>& features)
{
    return d->stub.call(&Stub::GetDeviceFeatures, GetDeviceFeaturesRequest(), [&](const GetDeviceFeaturesReply& reply) {
        for (int feature : reply.features())
            features.append(static_cast<DeviceFeatures>(feature));
    });
}

Core::Status LocationClientService::getDevice(QString& id)
{
    return d->stub.call(&Stub::GetDevice, GetDeviceRequest(),
                        [&](const GetDeviceReply& reply) { id = QString::fromStdString(reply.id()); });
}

Core::Status LocationClientService::setDevice(const QString& id)
{
    SetDeviceRequest request;
    request.set_id(id.toStdString());
    return d->stub.call(&Stub::SetDevice, request);
}

Core::Status LocationClientService::getDeviceConfig(QString& ip, quint16& port)
{
    return d->stub.call(&Stub::GetDeviceConfig, GetDeviceConfigRequest(), [&](const GetDeviceConfigReply& reply) {
        ip = QString::fromStdString(reply.ip());
        port = static_cast<quint16>(reply.port());
    });
}

Core::Status LocationClientService::setDeviceConfig(const QString& ip, quint16 port)
{
    SetDeviceConfigRequest request;
    request.set_ip(ip.toStdString());
    request.set_port(port);
    return d->stub.call(&Stub::SetDeviceConfig, request);
}

Core::Status LocationClientService::getDeviceOffset(double& offset)
{
    return d->stub.call(&Stub::GetDeviceOffset, GetDeviceOffsetRequest(),
                        [&](const GetDeviceOffsetReply& reply) { offset = reply.offset(); });
}

Core::Status LocationClientService::setDeviceOffset(double offset)
{
    SetDeviceOffsetRequest request;
    request.set_offset(offset);
    return d->stub.call(&Stub::SetDeviceOffset, request);
}

void LocationClientService::onEvent(Event event)
{
    switch (event.Msg_case()) {
    case Event::kLocationConfig:
        emit locationConfigChanged(event.locationconfig().usedevice());
        break;
    case Event::kDeviceEnable:
        emit enableChanged(event.deviceenable().enable());
        break;
    case Event::kDevice:
        emit deviceChanged(QString::fromStdString(event.device().id()));
        break;
    case Event::kDeviceConfig:
        emit deviceConfigChanged(QString::fromStdString(event.deviceconfig().ip()),
                                 static_cast<quint16>(event.deviceconfig().port()));
        break;
    case Event::kLocation:
        emit locationReceived(event.location());
        break;
    case Event::kAttitude:
        emit attitudeReceived(event.attitude());
        break;
    case Event::kDeviceOffset:
        emit deviceOffsetChanged(event.deviceoffset().offset());
        break;
    case Event::MSG_NOT_SET:
        break;
    }
}

} // namespace Zelvorin
