#pragma once

#include "common.pb.h"

#include "Zelvorin/Core/Status.h"

#include <QMutex>
#include <QObject>
#include <QSharedPointer>

#include <functional>
#include <memory>

class QTimer;
struct filter_biquad_s;

namespace Zelvorin {

class AppData;
class AuthClientService;
class Handwheel;
class Joystick;
class MotionClientService;
struct HandMove;
struct HandMoveSlot;

// Turns the joystick, the two hand wheels and the arrow keys into velocity and position
// commands for the two axes. Owns SDL's joystick subsystem and the devices, polls them every
// 20 ms on the GUI thread while one is open (every 500 ms while only waiting for one to be
// plugged in, never while none is enabled) and watches the application's key events. What the
// devices and keys send goes out off the GUI thread, at most one move per axis at a time: a move
// not yet sent is replaced by the newer one (wheel steps add up), so a slow link builds no
// backlog, and a released stick stops the axis one round trip later. It is not reported (a
// refusal would come at every poll): the live status shows what the antenna does. A change of
// input mode hands the result of the stop it sends to its caller. What it sends belongs to the
// session of the login it was given under: at the session's end the move waiting is dropped, the
// move out is cancelled on the wire, and a move running (a held key, a turning wheel) ends
// without a stop, which would go to the next login or server. While no login holds nothing is
// sent.
class InputManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int PollMs = 20;
    static constexpr int HotPlugPollMs = 500;

    enum class Devices { OpenNow, OnOpen };

    // With OnOpen, SDL and the devices are left alone until openDevices().
    explicit InputManager(AppData& data, QObject* parent = nullptr, Devices devices = Devices::OpenNow);
    ~InputManager() override;

    // Starts SDL's joystick subsystem, opens the enabled devices and starts polling; once only.
    void openDevices();

    double handWheelPosition(Axis axis) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void onConnected();
    bool hasJoystick();
    bool hasHandWheels(Zelvorin::Axis axis);
    void onHandwheelsOpened();
    Zelvorin::AxisInputMode input(Zelvorin::Axis axis);
    // Stops the axis as it changes mode; `stopped` gets the result of that stop on the GUI thread
    // once it was sent (a success at once when nothing is sent), unless the session ends first:
    // then `name`, the command as the operator knows it, is said in the connection log.
    void setInput(Zelvorin::Axis axis, Zelvorin::AxisInputMode input,
                  std::function<void(Zelvorin::Core::Status)> stopped = {}, const QString& name = {});
    void enableArrowKeys(Zelvorin::Axis axis, bool enable);
    void joystickChanged();
    void handWheelsChanged();
    void joystickAxisChanged(Zelvorin::Axis axis, short value);
    void handWheelChanged(Zelvorin::Axis axis, short position);
    void poll();

signals:
    void hasHandWheelsChanged();
    void hasJoystickChanged();
    void handWheelRawChanged(Zelvorin::Axis axis, ushort position);
    void joystickRawChanged(Zelvorin::Axis axis, double position);
    void inputModeChanged(Zelvorin::Axis axis);

private:
    struct FilterRelease
    {
        void operator()(filter_biquad_s* state) const;
    };
    using Filter = std::unique_ptr<filter_biquad_s, FilterRelease>;

    void sendVelocity(Axis axis, double velocity, std::function<void(Core::Status)> sent = {}, QString name = {});
    void sendStep(Axis axis, double step, double accel, double decel);
    void send(Axis axis, HandMove move);
    std::shared_ptr<HandMoveSlot> openSlot();
    std::function<void()> slotDropped(const std::shared_ptr<HandMoveSlot>& slot, Axis axis);
    bool loginHolds() const;
    void resetMotionState();
    void joystickLost();
    void handWheelClosed(Axis axis);
    void stopArrows();
    void updatePollRate();
    bool keysBelongToEditor() const;
    bool keyEvent(QEvent* event);

    AppData& data;
    QSharedPointer<MotionClientService> motion;
    QSharedPointer<AuthClientService> auth;
    QMutex mutex;
    AxisInputMode inputMode[2] = {AIM_HandwheelPos, AIM_HandwheelPos};
    bool wheelPrimed[2] = {false, false};
    double wheelVelocity[2] = {0.0, 0.0};
    ushort wheelLast[2] = {0, 0};
    double joystickRaw[2] = {0.0, 0.0};
    double joystickCommand[2] = {0.0, 0.0};
    Filter joystickFilter[2];
    bool arrowArmed[2] = {false, false};
    bool arrowMoving[2] = {false, false};
    std::unique_ptr<Handwheel> handwheels[2];
    std::unique_ptr<Joystick> joystick;
    QTimer* pollTimer = nullptr;
    bool devicesOpened = false;
    bool sdlReady = false;
    // The moves of each axis in the current session.
    std::shared_ptr<HandMoveSlot> moves[2];
};

} // namespace Zelvorin
