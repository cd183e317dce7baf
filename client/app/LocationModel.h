#pragma once

#include "location.pb.h"

#include <QObject>

namespace Zelvorin {

class ChannelFollower;

class AppData;
class LocationClientService;

// What the controller's location device last reported: the GPS position with its accuracy
// and heading, and the attitude. Every report is announced, valid or not; readers test the
// validity flags themselves.
class LocationModel : public QObject
{
    Q_OBJECT

public:
    explicit LocationModel(AppData& data, QObject* parent = nullptr);

    bool isConnected() const;
    bool isPositionValid() const;
    bool isHeadingValid() const;
    bool isAttitudeValid() const;
    double latitude() const;
    double longitude() const;
    double altitude() const;
    double latitudeAccuracy() const;
    double longitudeAccuracy() const;
    double altitudeAccuracy() const;
    double heading() const;
    double headingAccuracy() const;
    double yaw() const;
    double pitch() const;
    double roll() const;
    // True while that report could not be read from the controller and none has come since:
    // its getters then hold what was there before, not the controller's.
    bool isLocationUnread() const;
    bool isAttitudeUnread() const;

signals:
    void locationChanged();
    void attitudeChanged();
    // One of the two above changed; emitted after the report's own signal.
    void unreadChanged();

public slots:
    void onLocation(Zelvorin::Norvex::Location::Location location);
    void onAttitude(Zelvorin::Norvex::Location::Attitude attitude);

private:
    void load();
    void setUnread(bool& flag, bool on);

    AppData& data;
    ChannelFollower* follower;
    bool connected = false;
    bool positionValid = false;
    bool headingValid = false;
    bool attitudeValid = false;
    double latitudeValue = 0.0;
    double longitudeValue = 0.0;
    double altitudeValue = 0.0;
    double latitudeAccuracyValue = 0.0;
    double longitudeAccuracyValue = 0.0;
    double altitudeAccuracyValue = 0.0;
    double headingValue = 0.0;
    double headingAccuracyValue = 0.0;
    double yawValue = 0.0;
    double pitchValue = 0.0;
    double rollValue = 0.0;
    bool locationUnread = false;
    bool attitudeUnread = false;
    // Whether a report of each came since the last start, so a failed read of it marks nothing.
    bool locationBrought = false;
    bool attitudeBrought = false;
};

} // namespace Zelvorin
