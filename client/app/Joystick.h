#pragma once

#include "common.pb.h"

#include <QList>
#include <QObject>
#include <QString>

struct _SDL_Joystick;

namespace Zelvorin {

// What SDL tells about one attached joystick device.
class JoystickInfo
{
public:
    JoystickInfo() = default;
    explicit JoystickInfo(const QString& name);
    JoystickInfo(const JoystickInfo&) = default;
    JoystickInfo& operator=(const JoystickInfo&) = default;

    QString name() const { return deviceName; }
    int numAxes() const { return axes; }

    // -1 lets any index match.
    int index = -1;
    int instanceId = 0;
    QString deviceName;
    int axes = 0;
    int balls = 0;
    int hats = 0;
    int buttons = 0;
};

// The joystick chosen in the preferences: its first two axes steer azimuth and elevation.
// Every live instance is kept in one registry so the hot-plug poll can reach it.
class Joystick : public QObject
{
    Q_OBJECT

public:
    explicit Joystick(const JoystickInfo& info, QObject* parent = nullptr);
    ~Joystick() override;

    bool open();
    void close();
    bool isValid() const { return valid; }
    short value(Axis axis) const;
    const JoystickInfo& deviceInfo() const { return info; }

    static QList<JoystickInfo> availableJoysticks();
    // Handles every pending hot-plug event; other SDL events are dropped.
    static void pollDevices();

public slots:
    void update();

signals:
    void onValidChanged(bool valid);
    void onValueChanged(Zelvorin::Axis axis, short value);

private:
    void deviceRemoved(int instanceId);
    void deviceAdded(const QString& name);

    JoystickInfo info;
    _SDL_Joystick* device = nullptr;
    short values[2] = {0, 0};
    bool valid = false;
};

} // namespace Zelvorin
