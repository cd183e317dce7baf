/*
 * Holds the latest location and attitude from the controller, fed both by reports the service
 * signals and by reads that load() requests. Both routes end in onLocation() and onAttitude(),
 * which store the values, clear the unread mark and announce the change. A failed read leaves the
 * values alone and only marks them unread, unless a report has come since that load began.
 */
#include "app/LocationModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "services/LocationClientService.h"

#include <utility>

namespace Zelvorin {

using Norvex::Location::Attitude;
using Norvex::Location::Location;

namespace {

// The loads of the model, one per read.
enum LocationLoad { LocationReadLoad, AttitudeReadLoad };

} // namespace

LocationModel::LocationModel(AppData& data, QObject* parent)
    : QObject(parent)
    , data(data)
{
    follower = new ChannelFollower(data, this);
    follower->follow<LocationClientService>([this](LocationClientService& service) {
        // Linked before load(), so a report that arrives while the reads are under way is not
        // missed.
        follower->link(&service, &LocationClientService::locationReceived, this, &LocationModel::onLocation);
        follower->link(&service, &LocationClientService::attitudeReceived, this, &LocationModel::onAttitude);
        load();
    });
}

bool LocationModel::isConnected() const
{
    // Shared by both reports: whichever came last decides it.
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
    // Zero until a first report, which is also a real latitude, so isPositionValid() has to tell
    // the two apart.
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
    // Comes with the location report and has its own validity flag; yaw belongs to the attitude
    // report.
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

bool LocationModel::isLocationUnread() const
{
    // Also false before the first read has ended, while the getters still hold their initial
    // zeros.
    return locationUnread;
}

bool LocationModel::isAttitudeUnread() const
{
    return attitudeUnread;
}

// The location and the attitude, one load each so the reads go out side by side; both are
// announced once both have landed, the location first. A failed read is made again; meanwhile the
// values of before stay, marked unread, and nothing is announced of them.
void LocationModel::load()
{
    // Cleared for each load, so a failure is weighed only against reports that came after this
    // point.
    locationBrought = false;
    attitudeBrought = false;
    // The two readers capture nothing and touch no member; status and value travel together to the
    // handlers, which alone change the model.
    follower->loadTogetherRetrying<LocationClientService>(
        [](LocationClientService& service) {
            ValueRead<Location> read;
            read.status = service.getLocation(read.value);
            return read;
        },
        [](LocationClientService& service) {
            ValueRead<Attitude> read;
            read.status = service.getAttitude(read.value);
            return read;
        },
        [this](ValueRead<Location> read) {
            // If a signalled report lands first and the read then fails, locationBrought is
            // already true and the fresh values are not marked unread.
            if (read.wasRead())
                onLocation(std::move(read.value));
            else if (!locationBrought)
                setUnread(locationUnread, true);
        },
        [this](ValueRead<Attitude> read) {
            if (read.wasRead())
                onAttitude(std::move(read.value));
            else if (!attitudeBrought)
                setUnread(attitudeUnread, true);
        },
        LocationReadLoad, AttitudeReadLoad);
}

void LocationModel::onLocation(Location location)
{
    connected = location.deviceconnected();
    positionValid = location.posvalid();
    headingValid = location.headingvalid();
    latitudeValue = location.pos().lat();
    longitudeValue = location.pos().lon();
    altitudeValue = location.pos().alt();
    // A part absent from the message reads as zeros, since protobuf getters then return a default
    // instance.
    latitudeAccuracyValue = location.posacc().lat();
    longitudeAccuracyValue = location.posacc().lon();
    altitudeAccuracyValue = location.posacc().alt();
    headingValue = location.heading();
    headingAccuracyValue = location.headingacc();
    locationBrought = true;
    // Cleared before the signal, so slots of locationChanged() already see the location as read;
    // the old value decides whether unreadChanged() follows.
    const bool wasUnread = std::exchange(locationUnread, false);
    emit locationChanged();
    if (wasUnread)
        emit unreadChanged();
}

void LocationModel::onAttitude(Attitude attitude)
{
    // Overwrites the flag the location report also sets, yet only attitudeChanged() is emitted
    // here, so a reader of isConnected() needs both signals.
    connected = attitude.deviceconnected();
    attitudeValid = attitude.valid();
    yawValue = attitude.euler().yaw();
    pitchValue = attitude.euler().pitch();
    rollValue = attitude.euler().roll();
    attitudeBrought = true;
    const bool wasUnread = std::exchange(attitudeUnread, false);
    emit attitudeChanged();
    if (wasUnread)
        emit unreadChanged();
}

void LocationModel::setUnread(bool& flag, bool on)
{
    // Retries can fail repeatedly: of three failures in a row, only the first flips the flag and
    // emits.
    if (flag == on)
        return;
    flag = on;
    emit unreadChanged();
}

} // namespace Zelvorin
