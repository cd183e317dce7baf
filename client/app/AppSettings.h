/*
 * Holds the client's preferences in memory behind one QObject, so that widgets and devices can
 * share them without knowing how they are stored. Getters hand out values by copy, slots change
 * them, and signals carry each announced change to whoever is connected. Preferences that differ
 * between axes take the axis as their first argument, in getter, slot and signal alike.
 */
#pragma once

#include "common.pb.h"

#include <QObject>
#include <QString>

#include <memory>

namespace Zelvorin {

// The operator's client-side preferences, loaded from the "Client" group of the Qt settings
// when built and written back only by save(). Every setter except the four folder and log-text
// ones and the dehydrator community announces a real change with its signal; setting the
// current value is silent.
class AppSettings : public QObject
{
    Q_OBJECT

public:
    // Nothing can be connected to this object while its constructor runs, so a listener takes its
    // starting value from a getter and follows the signal from then on.
    explicit AppSettings(QObject* parent = nullptr);
    // Must be defined where Data is complete: the unique_ptr below deletes a Data, and defaulting
    // the destructor in this header would not compile.
    ~AppSettings() override;

    bool errorMeterShow45Axis() const;
    bool arrowKeysEnabled() const;
    double arrowKeysVelocity(Zelvorin::Axis axis) const;
    bool handwheelEnabled() const;
    bool handwheelVelocityModeEnabled() const;
    double handwheelDpt(Zelvorin::Axis axis) const;
    double handwheelAccel(Zelvorin::Axis axis) const;
    double handwheelDecel(Zelvorin::Axis axis) const;
    double handwheelVpt(Zelvorin::Axis axis) const;
    double handwheelMaxVelocity(Zelvorin::Axis axis) const;
    bool joystickEnabled() const;
    QString joystickName() const;
    double joystickDeadzone() const;
    bool joystickInverted(Zelvorin::Axis axis) const;
    double joystickMaxVelocity(Zelvorin::Axis axis) const;
    bool joystickFilterEnabled(Zelvorin::Axis axis) const;
    double joystickFilterBw(Zelvorin::Axis axis) const;
    // The text is a copy and no signal tells of a later change, so a caller that keeps it must ask
    // again to see a new folder.
    QString logDir() const;
    QString logName() const;
    QString logDescription() const;
    QString snapshotsDir() const;
    // The SNMP community the dehydrator page starts from; a secret, never logged.
    QString dehydratorCommunity() const;

    // Call it after the setters whose values must survive a restart: a port changed with
    // setServerPort() and not saved is back at its old value on the next start.
    void save();

public slots:
    // Silence on an equal value lets a control be bound both ways: the control calls the slot, the
    // signal sets the control, and a second call with the same value ends the loop.
    void setFullscreen(bool fullscreen);
    void setClientName(QString name);
    void setTheme(QString theme);
    void setEnableTouchScrolling(bool enable);
    void setServerIp(QString ip);
    // A wider integer is narrowed before the call: 70000 would arrive as 4464, so check the range
    // first.
    void setServerPort(ushort port);
    void setAxisDialShowSlaveNeedle(bool enable);
    void setErrorMeterShow45Axis(bool enable);
    void setArrowKeysEnabled(bool enable);
    void setArrowKeysVelocity(Zelvorin::Axis axis, double vel);
    void setHandwheelEnabled(bool enable);
    void setHandwheelVelocityModeEnabled(bool enable);
    void setHandwheelDpt(Zelvorin::Axis axis, double dpt);
    void setHandwheelAccel(Zelvorin::Axis axis, double accel);
    void setHandwheelDecel(Zelvorin::Axis axis, double decel);
    void setHandwheelVpt(Zelvorin::Axis axis, double vpt);
    void setHandwheelMaxVelocity(Zelvorin::Axis axis, double velocity);
    void setJoystickEnabled(bool enable);
    void setJoystickName(QString name);
    void setJoystickDeadzone(double deadzone);
    void setJoystickInverted(Zelvorin::Axis axis, bool invert);
    void setJoystickMaxVelocity(Zelvorin::Axis axis, double velocity);
    void setJoystickFilterEnabled(Zelvorin::Axis axis, bool enable);
    void setJoystickFilterBw(Zelvorin::Axis axis, double bw);
    void setLogDir(QString dir);
    void setLogName(QString name);
    void setLogDescription(QString description);
    void setSnapshotsDir(QString dir);
    void setDehydratorCommunity(QString community);

signals:
    void onFullscreenChanged(bool fullscreen);
    void onClientNameChanged(QString name);
    void onThemeChanged(QString theme);
    void onEnableTouchScrollingChanged(bool enable);
    void onServerIpChanged(QString ip);
    void onServerPortChanged(ushort port);
    void onAxisDialShowSlaveNeedleChanged(bool enable);
    void onErrorMeterShow45AxisChanged(bool enable);
    void onArrowKeysEnabledChanged(bool enable);
    // One signal serves every axis, so a listener showing a single axis must compare the first
    // argument before using the value.
    void onArrowKeysVelocityChanged(Zelvorin::Axis axis, double vel);
    void onHandwheelEnabledChanged(bool enable);
    void onHandwheelVelocityModeEnabledChanged(bool enable);
    void onHandwheelDptChanged(Zelvorin::Axis axis, double dpt);
    void onHandwheelAccelChanged(Zelvorin::Axis axis, double accel);
    void onHandwheelDecelChanged(Zelvorin::Axis axis, double decel);
    void onHandwheelVptChanged(Zelvorin::Axis axis, double vpt);
    void onHandwheelMaxVelocityChanged(Zelvorin::Axis axis, double velocity);
    void onJoystickEnabledChanged(bool enable);
    void onJoystickNameChanged(QString name);
    void onJoystickDeadzoneChanged(double deadzone);
    void onJoystickInvertedChanged(Zelvorin::Axis axis, bool invert);
    void onJoystickMaxVelocityChanged(Zelvorin::Axis axis, double velocity);
    void onJoystickFilterEnabledChanged(Zelvorin::Axis axis, bool enable);
    void onJoystickFilterBwChanged(Zelvorin::Axis axis, double bw);

public:
    // One stored preference (AppSettings.cpp declares each once: key, default, signal).
    struct Stored;

private:
    struct Data;

    void load();

    // Destroyed before the QObject base, so neither a slot on destroyed() nor a child's destructor
    // may call the getters.
    std::unique_ptr<Data> d;
};

} // namespace Zelvorin
