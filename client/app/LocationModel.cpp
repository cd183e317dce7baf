#include "app/LocationModel.h"

#include "app/AppData.h"
#include "services/ClientServiceIdentity.h"
#include "services/GetClientService.h"
#include "services/LocationClientService.h"

namespace Zelvorin {

using Norvex::Location::Attitude;
using Norvex::Location::Location;

namespace {

QSharedPointer<LocationClientService> locationService(AppData& data)
{
    return getClientService<LocationClientService>(&data.serviceManager,
                                                   QString::fromLatin1(ClientServiceIds::Location.id));
}

} // namespace

LocationModel::LocationModel(AppData& data, QObject* parent)
    : QObject(parent)
    , data(data)
{
    connect(&data.clientChannel, &ClientChannel::streamsStarted, this, &LocationModel::onStreamsStarted);
    connect(&data.clientChannel, &ClientChannel::streamsStopped, this, &LocationModel::onStreamsStopped);
}

bool LocationModel::isConnected() const
{
    return connected;
}

bool LocationModel::isPositionValid() const
{
    return positionValid;
}

bool LocationModel::isHeadingValid() const
{
    return headingValid;
}

bool LocationModel::isAttitudeValid() const
{
    return attitudeValid;
}

double LocationModel::latitude() const
{
    return latitudeValue;
}

double LocationModel::longitude() const
{
    return longitudeValue;
}

double LocationModel::altitude() const
{
    return altitudeValue;
}

double LocationModel::latitudeAccuracy() const
{
    return latitudeAccuracyValue;
}

double LocationModel::longitudeAccuracy() const
{
    return longitudeAccuracyValue;
}

double LocationModel::altitudeAccuracy() const
{
    return altitudeAccuracyValue;
}

double LocationModel::heading() const
{
    return headingValue;
}

double LocationModel::headingAccuracy() const
{
    return headingAccuracyValue;
}

double LocationModel::yaw() const
{
    return yawValue;
}

double LocationModel::pitch() const
{
    return pitchValue;
}

double LocationModel::roll() const
{
    return rollValue;
}

void LocationModel::onStreamsStarted()
{
    const QSharedPointer<LocationClientService> service = locationService(data);
    if (!service)
        return;
    // Unique, so a second start without a stop in between still announces each event once.
    connect(service.data(), &LocationClientService::locationReceived, this, &LocationModel::onLocation,
            Qt::UniqueConnection);
    connect(service.data(), &LocationClientService::attitudeReceived, this, &LocationModel::onAttitude,
            Qt::UniqueConnection);

    // A failed read leaves the default message, which is announced like any report.
    Location location;
    service->getLocation(location);
    Attitude attitude;
    service->getAttitude(attitude);
    onLocation(location);
    onAttitude(attitude);
}

void LocationModel::onStreamsStopped()
{
    const QSharedPointer<LocationClientService> service = locationService(data);
    if (!service)
        return;
    disconnect(service.data(), &LocationClientService::locationReceived, this, &LocationModel::onLocation);
    disconnect(service.data(), &LocationClientService::attitudeReceived, this, &LocationModel::onAttitude);
}

void LocationModel::onLocation(Location location)
{
    connected = location.deviceconnected();
    positionValid = location.posvalid();
    headingValid = location.headingvalid();
    latitudeValue = location.pos().lat();
    longitudeValue = location.pos().lon();
    altitudeValue = location.pos().alt();
    latitudeAccuracyValue = location.posacc().lat();
    longitudeAccuracyValue = location.posacc().lon();
    altitudeAccuracyValue = location.posacc().alt();
    headingValue = location.heading();
    headingAccuracyValue = location.headingacc();
    emit locationChanged();
}

void LocationModel::onAttitude(Attitude attitude)
{
    connected = attitude.deviceconnected();
    attitudeValid = attitude.valid();
    yawValue = attitude.euler().yaw();
    pitchValue = attitude.euler().pitch();
    rollValue = attitude.euler().roll();
    emit attitudeChanged();
}

} // namespace Zelvorin
