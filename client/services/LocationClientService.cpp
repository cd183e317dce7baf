/*
 * Reads and sets the controller's location settings over gRPC, covering the position, the attitude
 * and the device that can supply them. Each method makes one call through the shared stub and
 * returns its status, with getters copying values out of the reply. Changes come back on an event
 * stream, where each event becomes at most one signal. The channel has to be set before the
 * streams are started, since the stream is opened through the stub.
 */
#include "services/LocationClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "location.grpc.pb.h"

namespace Zelvorin {

namespace LocationRpc = Norvex::Location;
using LocationStub = LocationRpc::GrpcService::Stub;
using LocationEventStream = Grpc::AsyncClientStream<LocationRpc::EventRequest, LocationRpc::Event>;

// Holds what needs the generated gRPC types, which keeps them out of the header.
struct LocationClientServicePrivate
{
    explicit LocationClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    Common::ServiceManager* manager;
    ClientStub<LocationRpc::GrpcService> stub;
    // Its address serves the base class as the key for reopening, so it must not move while a
    // stream is open or waiting to come back.
    std::unique_ptr<LocationEventStream> eventStream; // declared after the stub, so it goes first
};

LocationClientService::LocationClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    // The event signals pass Location and Attitude messages whole, and queued connections can copy
    // them only as registered types.
    qRegisterMetaType<LocationRpc::Event>();
    qRegisterMetaType<LocationRpc::Location>();
    qRegisterMetaType<LocationRpc::Attitude>();
    d = std::make_unique<LocationClientServicePrivate>(manager);
}

// Placed here because the private struct is complete only in this file.
LocationClientService::~LocationClientService() = default;

void LocationClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel), watch());
}

void LocationClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    // Does nothing for a null queue or a stream that already exists. After the controller ends the
    // stream, the base class opens it again with this same factory and handler.
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&LocationStub::AsyncGetEvents),
        [this](LocationRpc::Event& event) { onEvent(event); }, QStringLiteral("Location Event"));
}

void LocationClientService::stopAsyncStreams()
{
    // Drops a pending reopening as well, so the stream stays closed until the next start.
    stopStream(d->eventStream);
}

Core::Status LocationClientService::getLocationConfig(bool& useDevice)
{
    // The request is empty because this setting belongs to the controller as a whole, with no key
    // to choose by.
    return d->stub.call(&LocationStub::GetLocationConfig, LocationRpc::GetLocationConfigRequest(),
                        [&](const LocationRpc::GetLocationConfigReply& reply) { useDevice = reply.usedevice(); });
}

Core::Status LocationClientService::setLocationConfig(bool useDevice)
{
    LocationRpc::SetLocationConfigRequest request;
    request.set_usedevice(useDevice);
    return d->stub.call(&LocationStub::SetLocationConfig, request);
}

Core::Status LocationClientService::getLocation(LocationRpc::Location& location)
{
    // Assigning copies the message, so the caller's location does not depend on the reply's
    // lifetime.
    return d->stub.call(&LocationStub::GetLocation, LocationRpc::GetLocationRequest(),
                        [&](const LocationRpc::GetLocationReply& reply) { location = reply.location(); });
}

Core::Status LocationClientService::setLocation(double latitude, double longitude, double altitude)
{
    LocationRpc::SetLocationRequest request;
    // Creates the nested message inside the request, which keeps ownership, so the pointer must
    // not be deleted or used after the request. It also marks the location as present: 0, 0, 0 is
    // sent as a real position and not as a missing one.
    CoordGps* position = request.mutable_location();
    position->set_lat(latitude);
    position->set_lon(longitude);
    position->set_alt(altitude);
    return d->stub.call(&LocationStub::SetLocation, request);
}

Core::Status LocationClientService::getAttitude(LocationRpc::Attitude& attitude)
{
    return d->stub.call(&LocationStub::GetAttitude, LocationRpc::GetAttitudeRequest(),
                        [&](const LocationRpc::GetAttitudeReply& reply) { attitude = reply.attitude(); });
}

// The last reply's status decides; an empty list is success.
Core::Status LocationClientService::getSupportedDevices(QMap<QString, QString>& devices)
{
    return d->stub.read(&LocationStub::GetSupportedDevices, LocationRpc::GetSupportedDevicesRequest(),
                        [&](const LocationRpc::GetSupportedDevicesReply& reply, Core::Status& result) {
                            // The map is not cleared first, and inserting an id it already holds
                            // replaces the name. A caller that refreshes a list should pass an
                            // empty map, or devices no longer offered remain in it.
                            devices.insert(QString::fromStdString(reply.id()), QString::fromStdString(reply.name()));
                            result = Detail::replyStatus(reply);
                            // Reading goes on to the end of the stream whatever status a reply
                            // carries.
                            return true;
                        });
}

Core::Status LocationClientService::getDeviceEnable(bool& enable)
{
    return d->stub.call(&LocationStub::GetDeviceEnable, LocationRpc::GetDeviceEnableRequest(),
                        [&](const LocationRpc::GetDeviceEnableReply& reply) { enable = reply.enable(); });
}

Core::Status LocationClientService::setDeviceEnable(bool enable)
{
    LocationRpc::SetDeviceEnableRequest request;
    request.set_enable(enable);
    return d->stub.call(&LocationStub::SetDeviceEnable, request);
}

Core::Status LocationClientService::getDeviceFeatures(QList<LocationRpc::DeviceFeatures>& features)
{
    // Appends to the list without clearing it, so calling this twice with the same list holds each
    // reported feature twice.
    return d->stub.call(&LocationStub::GetDeviceFeatures, LocationRpc::GetDeviceFeaturesRequest(),
                        [&](const LocationRpc::GetDeviceFeaturesReply& reply) {
                            // Protobuf stores repeated enums as integers, hence the cast back; a
                            // number this client has no name for passes through unchanged.
                            for (int feature : reply.features())
                                features.append(static_cast<LocationRpc::DeviceFeatures>(feature));
                        });
}

Core::Status LocationClientService::getDevice(QString& id)
{
    return d->stub.call(&LocationStub::GetDevice, LocationRpc::GetDeviceRequest(),
                        [&](const LocationRpc::GetDeviceReply& reply) { id = QString::fromStdString(reply.id()); });
}

Core::Status LocationClientService::setDevice(const QString& id)
{
    LocationRpc::SetDeviceRequest request;
    request.set_id(id.toStdString());
    return d->stub.call(&LocationStub::SetDevice, request);
}

Core::Status LocationClientService::getDeviceConfig(QString& ip, quint16& port)
{
    return d->stub.call(&LocationStub::GetDeviceConfig, LocationRpc::GetDeviceConfigRequest(),
                        [&](const LocationRpc::GetDeviceConfigReply& reply) {
                            ip = QString::fromStdString(reply.ip());
                            // Protobuf has no 16-bit integer, so the port arrives wider and is
                            // narrowed here. Values up to 65535 are kept as they are; 65616 would
                            // come out as 80.
                            port = static_cast<quint16>(reply.port());
                        });
}

Core::Status LocationClientService::setDeviceConfig(const QString& ip, quint16 port)
{
    LocationRpc::SetDeviceConfigRequest request;
    request.set_ip(ip.toStdString());
    // Widening to the message's integer type loses nothing.
    request.set_port(port);
    return d->stub.call(&LocationStub::SetDeviceConfig, request);
}

Core::Status LocationClientService::getDeviceOffset(double& offset)
{
    return d->stub.call(&LocationStub::GetDeviceOffset, LocationRpc::GetDeviceOffsetRequest(),
                        [&](const LocationRpc::GetDeviceOffsetReply& reply) { offset = reply.offset(); });
}

Core::Status LocationClientService::setDeviceOffset(double offset)
{
    // The offset is sent as given, with neither a range check nor wrapping on this side.
    LocationRpc::SetDeviceOffsetRequest request;
    request.set_offset(offset);
    return d->stub.call(&LocationStub::SetDeviceOffset, request);
}

void LocationClientService::onEvent(LocationRpc::Event event)
{
    // The event is a oneof, so at most one case is set and one signal follows. With no default
    // label, a compiler that checks enum switches can point out a case added to the message later.
    switch (event.Msg_case()) {
    case LocationRpc::Event::kLocationConfig:
        emit locationConfigChanged(event.locationconfig().usedevice());
        break;
    case LocationRpc::Event::kDeviceEnable:
        emit enableChanged(event.deviceenable().enable());
        break;
    case LocationRpc::Event::kDevice:
        emit deviceChanged(QString::fromStdString(event.device().id()));
        break;
    case LocationRpc::Event::kDeviceConfig:
        // The address and port are emitted together, so a receiver does not see a new address
        // paired with an old port. The port is narrowed as in getDeviceConfig.
        emit deviceConfigChanged(QString::fromStdString(event.deviceconfig().ip()),
                                 static_cast<quint16>(event.deviceconfig().port()));
        break;
    case LocationRpc::Event::kLocation:
        emit locationReceived(event.location());
        break;
    case LocationRpc::Event::kAttitude:
        emit attitudeReceived(event.attitude());
        break;
    case LocationRpc::Event::kDeviceOffset:
        emit deviceOffsetChanged(event.deviceoffset().offset());
        break;
    // An empty event lands here, and so does one whose field this client's message definition does
    // not know, because protobuf leaves the oneof unset then. Both are ignored.
    case LocationRpc::Event::MSG_NOT_SET:
        break;
    }
}

} // namespace Zelvorin
