#include "app/InputManager.h"

#include "app/AppData.h"
#include "app/BackgroundJobs.h"
#include "app/ConnectionSession.h"
#include "app/Handwheel.h"
#include "app/Joystick.h"
#include "app/SdlLibrary.h"
#include "connection/ControllerWatch.h"
#include "services/AuthClientService.h"
#include "services/CallCancel.h"
#include "services/MotionClientService.h"

#include "angles/Angles.h"
#include "filters/Biquad.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Zelvorin {

struct HandMove
{
    bool velocity = true; // a velocity, or a relative step
    double value = 0.0;
    double accel = 0.0;
    double decel = 0.0;
    std::function<void(Core::Status)> sent; // on the GUI thread, once sent, while its session lasts
    QString name;                           // the command's name, for one the operator gave by name
    quint64 given = 0;                      // its place in the order the operator gave things in
};

// The moves of one axis in one session: the one that waits to go out, the one out, and whether a
// sender runs for them. Each sender is a job of the session: its end drops the one out, which
// cancels the move on the wire and drops the one waiting; the next session's moves go through a
// slot of their own.
struct HandMoveSlot
{
    QMutex mutex;
    std::optional<HandMove> pending;
    QString outName; // the name of the move out, while it is out
    bool running = false;
    bool dropped = false;
    quint64 session = 0; // ConnectionSession::serial() when opened
    // The connection's, which ends as it goes, a moment before its session.
    std::shared_ptr<ControllerWatch> watch;
    QString host; // of the session, for the log
};

namespace {

Q_LOGGING_CATEGORY(inputLog, "norvex.input")

bool isStickAxis(Axis axis)
{
    return axis == Az || axis == El;
}

// A stored preference used within the range its page offers; a NaN falls back to the default.
double within(double value, double low, double high, double fallback)
{
    if (std::isnan(value))
        return fallback;
    return std::clamp(value, low, high);
}

// Sends the moves of one axis one after another until none waits, as one job of the slot's
// session; started when one waits and none runs. It lands on its thread when none is left.
class HandMoveSender : public SessionJob
{
public:
    HandMoveSender(AppData& data, QSharedPointer<MotionClientService> motion, std::shared_ptr<HandMoveSlot> slot,
                   Axis axis, QObject* receiver, std::function<void()> onDropped)
        : SessionJob(data, QString(), std::move(onDropped))
        , motion(std::move(motion))
        , slot(std::move(slot))
        , axis(axis)
        , receiver(receiver)
    {
    }

protected:
    void execute(CallCancel&) override
    {
        for (;;) {
            HandMove move;
            {
                QMutexLocker lock(&slot->mutex);
                // Nothing of an ended session goes out: the stub may be the next server's by now.
                // The move that was out then stays named for the session's end to tell of.
                const bool ended = isCancelled() || ticket()->isDropped() || slot->watch->isEnded();
                if (!ended)
                    slot->outName.clear();
                if (!slot->pending || ended) {
                    slot->running = false;
                    if (!ended)
                        ticket()->land();
                    return;
                }
                move = std::move(*slot->pending);
                slot->pending.reset();
                slot->outName = move.name;
            }
            // The move overtakes, as given, what earlier presses would still do with the axis.
            ticket()->given = move.given;
            ticket()->giver = move.name.isEmpty() ? InputManager::tr("the hand input") : move.name;
            const Core::Status status = move.velocity
                                            ? motion->moveVelocity(axis, move.value, 0.0, 0.0)
                                            : motion->movePositionRelative(axis, move.value, 0.0, move.accel, move.decel);
            // The manager outlives every task of the application's data; the session's end, on the
            // GUI thread, comes before anything of the next session, so an answer of the old one
            // lands in none.
            if (move.sent)
                QMetaObject::invokeMethod(
                    receiver,
                    [ticket = ticket(), sent = std::move(move.sent), status] {
                        if (!ticket->isDropped())
                            sent(status);
                    },
                    Qt::QueuedConnection);
        }
    }

    void notBegun() override
    {
        QMutexLocker lock(&slot->mutex);
        slot->running = false;
    }

private:
    QSharedPointer<MotionClientService> motion;
    std::shared_ptr<HandMoveSlot> slot;
    Axis axis;
    QObject* receiver;
};

} // namespace

void InputManager::FilterRelease::operator()(filter_biquad_s* state) const
{
    filter_biquad_free(state);
}

InputManager::InputManager(AppData& data, QObject* parent, Devices devices)
    : QObject(parent)
    , data(data)
{
    pollTimer = new QTimer(this);
    connect(pollTimer, &QTimer::timeout, this, &InputManager::poll);
    if (devices == Devices::OpenNow)
        openDevices();

    // Any application object will do: the models are also built under a QCoreApplication.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    connect(&data.clientChannel, &ClientChannel::channelConnected, this, &InputManager::onConnected);
    // The login comes after the connection: what was sent before it was refused.
    connect(&data.clientChannel, &ClientChannel::streamsStarted, this, &InputManager::resetMotionState);
    // A move that runs as the host goes ends with its session: its stop would go to the next.
    connect(&data.clientChannel, &ClientChannel::hostDisconnected, this, &InputManager::resetMotionState);
    // So does one that runs as the login ends: the next login may be another user's.
    connect(&data.clientChannel, &ClientChannel::loginEnded, this, &InputManager::resetMotionState);
}

void InputManager::openDevices()
{
    if (devicesOpened)
        return;
    devicesOpened = true;
    // Loaded here, not with the program, which paints its first window without it. SDL must
    // leave the process's signals to Qt, and read devices while another program has the
    // focus: it has no window of its own to be focused.
    if (const SdlLibrary* sdl = SdlLibrary::get()) {
        sdl->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        sdl->setHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        sdlReady = sdl->initSubSystem(SDL_INIT_JOYSTICK) == 0;
        if (!sdlReady)
            qCWarning(inputLog, "joystick input unavailable: %s", sdl->getError());
    }

    // Each starts the poll at the rate its devices need.
    handWheelsChanged();
    joystickChanged();
}

InputManager::~InputManager()
{
    for (auto& filter : joystickFilter)
        filter.reset();
    delete pollTimer;
    pollTimer = nullptr;
    std::unique_ptr<Handwheel> closing[2];
    {
        QMutexLocker lock(&mutex);
        for (const Axis axis : {Az, El})
            closing[axis] = std::move(handwheels[axis]);
    }
    for (auto& wheel : closing) {
        if (wheel) {
            wheel->disconnect(this);
            wheel->close();
            wheel.reset();
        }
    }
    if (joystick) {
        joystick->disconnect(this);
        joystick->close();
        joystick.reset();
    }
    if (sdlReady)
        SdlLibrary::get()->quitSubSystem(SDL_INIT_JOYSTICK);
    motion.reset();
    auth.reset();
}

// Readings are taken at the full rate only from an open device; a missing one is only looked
// for, and with none enabled there is nothing to wake up for.
void InputManager::updatePollRate()
{
    if (!pollTimer)
        return;
    bool enabled = bool(joystick);
    bool open = hasJoystick();
    for (const auto& wheel : handwheels) {
        enabled = enabled || wheel;
        open = open || (wheel && wheel->isOpen());
    }
    if (!enabled) {
        pollTimer->stop();
        return;
    }
    const int interval = open ? PollMs : HotPlugPollMs;
    if (pollTimer->isActive() && pollTimer->interval() == interval)
        return;
    pollTimer->start(interval);
}

void InputManager::onConnected()
{
    motion = service<MotionClientService>(data);
    auth = service<AuthClientService>(data);
    resetMotionState();
}

// What was last sent may not have reached this controller: start from a stopped axis, so a
// held stick is sent again and a wheel primes anew.
void InputManager::resetMotionState()
{
    for (const Axis axis : {Az, El}) {
        joystickCommand[axis] = 0.0;
        wheelPrimed[axis] = false;
        wheelVelocity[axis] = 0.0;
        arrowMoving[axis] = false;
    }
}

bool InputManager::hasJoystick()
{
    return joystick && joystick->isValid();
}

bool InputManager::hasHandWheels(Axis axis)
{
    QMutexLocker lock(&mutex);
    if (!isStickAxis(axis))
        return false;
    return handwheels[axis] && handwheels[axis]->isOpen();
}

void InputManager::onHandwheelsOpened()
{
    wheelPrimed[Az] = false;
    wheelPrimed[El] = false;
}

AxisInputMode InputManager::input(Axis axis)
{
    return isStickAxis(axis) ? inputMode[axis] : AIM_InputNone;
}

double InputManager::handWheelPosition(Axis axis) const
{
    if (!isStickAxis(axis) || !handwheels[axis])
        return 0.0;
    return handwheels[axis]->value();
}

void InputManager::sendVelocity(Axis axis, double velocity, std::function<void(Core::Status)> sent, QString name)
{
    HandMove move;
    move.value = velocity;
    move.sent = std::move(sent);
    move.name = std::move(name);
    send(axis, std::move(move));
}

void InputManager::sendStep(Axis axis, double step, double accel, double decel)
{
    HandMove move;
    move.velocity = false;
    move.value = step;
    move.accel = accel;
    move.decel = decel;
    send(axis, std::move(move));
}

// From the login's loss until the next login is kept: the Login dialog stands, or the
// connection waits to come back.
bool InputManager::loginHolds() const
{
    return auth && !auth->sessionToken().empty();
}

void InputManager::send(Axis axis, HandMove move)
{
    // A move sent while no login holds would be refused, and its refusal, landing after the next
    // login, would ask for the Login again.
    if (!motion || !loginHolds()) {
        if (move.sent)
            move.sent(Core::Status(0));
        return;
    }
    std::shared_ptr<HandMoveSlot>& slot = moves[axis];
    if (!slot || slot->dropped || slot->session != data.session.serial() || slot->watch->isEnded())
        slot = openSlot();
    move.given = data.session.ledger()->nextOrder();
    {
        QMutexLocker lock(&slot->mutex);
        if (slot->pending) {
            // Steps not yet sent add up; anything else the newer move replaces. Whoever waits for
            // the replaced one learns the fate of its replacement.
            if (!slot->pending->velocity && !move.velocity)
                move.value += slot->pending->value;
            if (!move.sent) {
                move.sent = std::move(slot->pending->sent);
                move.name = std::move(slot->pending->name);
            }
        }
        slot->pending = std::move(move);
        if (slot->running)
            return;
        slot->running = true;
    }
    data.tasks.startHandInput(new HandMoveSender(data, motion, slot, axis, this, slotDropped(slot, axis)));
}

std::shared_ptr<HandMoveSlot> InputManager::openSlot()
{
    auto slot = std::make_shared<HandMoveSlot>();
    slot->host = data.clientChannel.host();
    slot->watch = data.clientChannel.watch();
    slot->session = data.session.serial();
    return slot;
}

// What the session's end dropping a sender of `slot` tells: the move out and the one waiting,
// named, and the slot done with.
std::function<void()> InputManager::slotDropped(const std::shared_ptr<HandMoveSlot>& slot, Axis axis)
{
    return [self = QPointer<InputManager>(this), kept = std::weak_ptr<HandMoveSlot>(slot), axis] {
        const std::shared_ptr<HandMoveSlot> ended = kept.lock();
        if (!ended)
            return;
        {
            QMutexLocker lock(&ended->mutex);
            ended->dropped = true;
            if (!ended->outName.isEmpty())
                ConnectionSession::sayDropped(ended->host, ended->outName, true);
            if (ended->pending && !ended->pending->name.isEmpty())
                ConnectionSession::sayDropped(ended->host, ended->pending->name, false);
            ended->pending.reset();
        }
        if (self && self->moves[axis] == ended)
            self->moves[axis].reset();
    };
}

void InputManager::setInput(Axis axis, AxisInputMode input, std::function<void(Core::Status)> stopped,
                            const QString& name)
{
    if (!isStickAxis(axis) || input == inputMode[axis]) {
        if (stopped)
            stopped(Core::Status(0));
        return;
    }
    inputMode[axis] = input;
    for (const Axis each : {Az, El}) {
        joystickFilter[each].reset();
        if (data.settings.joystickFilterEnabled(each)) {
            const double bandwidth = within(data.settings.joystickFilterBw(each), 0.0, 25.0, 5.0);
            joystickFilter[each].reset(filter_biquad_init_lpf(bandwidth, 1000.0 / PollMs));
        }
    }
    wheelPrimed[axis] = false;
    wheelVelocity[axis] = 0.0;
    const QString stopName = stopped ? name : QString();
    sendVelocity(axis, 0.0, std::move(stopped), stopName);
    // The stop just sent is now the last command.
    joystickCommand[axis] = 0.0;
    emit inputModeChanged(axis);
}

void InputManager::enableArrowKeys(Axis axis, bool enable)
{
    if (isStickAxis(axis))
        arrowArmed[axis] = enable;
}

void InputManager::joystickChanged()
{
    if (joystick) {
        joystick->close();
        joystick.reset();
    }
    if (data.settings.joystickEnabled() && sdlReady) {
        joystick = std::make_unique<Joystick>(JoystickInfo(data.settings.joystickName()));
        connect(joystick.get(), &Joystick::onValidChanged, this, &InputManager::hasJoystickChanged);
        connect(joystick.get(), &Joystick::onValidChanged, this, [this](bool valid) {
            if (!valid)
                joystickLost();
        });
        joystick->open();
    }
    updatePollRate();
    emit hasJoystickChanged();
}

// A joystick that goes away stops the axes it was driving, once.
void InputManager::joystickLost()
{
    for (const Axis axis : {Az, El}) {
        if (joystickCommand[axis] != 0.0) {
            sendVelocity(axis, 0.0);
            joystickCommand[axis] = 0.0;
        }
    }
}

void InputManager::handWheelClosed(Axis axis)
{
    if (inputMode[axis] == AIM_HandwheelVel && wheelVelocity[axis] != 0.0) {
        wheelVelocity[axis] = 0.0;
        sendVelocity(axis, 0.0);
    }
}

void InputManager::handWheelsChanged()
{
    // A wheel announces its closing to the panels, which ask hasHandWheels: the lock is never
    // held while a wheel may emit.
    std::unique_ptr<Handwheel> closing[2];
    {
        QMutexLocker lock(&mutex);
        for (const Axis axis : {Az, El})
            closing[axis] = std::move(handwheels[axis]);
    }
    for (auto& wheel : closing) {
        if (wheel) {
            wheel->close();
            wheel.reset();
        }
    }
    if (data.settings.handwheelEnabled() && sdlReady) {
        for (const Axis axis : {Az, El}) {
            auto wheel = std::make_unique<Handwheel>(axis);
            wheel->checkForHandwheel();
            connect(wheel.get(), &Handwheel::onValueChanged, this, &InputManager::handWheelChanged);
            connect(wheel.get(), &Handwheel::onValueChanged, this,
                    [this](Axis which, short value) { emit handWheelRawChanged(which, ushort(value)); });
            connect(wheel.get(), &Handwheel::onClosed, this, [this, axis] { handWheelClosed(axis); });
            connect(wheel.get(), &Handwheel::onOpened, this, &InputManager::onHandwheelsOpened);
            connect(wheel.get(), &Handwheel::onClosed, this, &InputManager::onHandwheelsOpened);
            connect(wheel.get(), &Handwheel::onOpened, this, &InputManager::hasHandWheelsChanged);
            connect(wheel.get(), &Handwheel::onClosed, this, &InputManager::hasHandWheelsChanged);
            QMutexLocker lock(&mutex);
            handwheels[axis] = std::move(wheel);
        }
    }
    onHandwheelsOpened();
    updatePollRate();
    emit hasHandWheelsChanged();
}

void InputManager::joystickAxisChanged(Axis axis, short value)
{
    if (!isStickAxis(axis))
        return;
    const auto& status = data.statusModel.status();
    // No entry for the axis reads as not Manual.
    const bool manual = axis < status.axis_size() && status.axis(axis).modeactive() == AOM_Manual;
    if (!data.settings.joystickEnabled() || !hasJoystick())
        return;
    const double raw = value;
    if (raw != joystickRaw[axis]) {
        joystickRaw[axis] = raw;
        emit joystickRawChanged(axis, raw);
    }
    if (inputMode[axis] != AIM_JoystickVel)
        return;

    double v = raw / 32767.0;
    if (joystickFilter[axis])
        v = clamp(-1.0, 1.0, filter_biquad_compute(joystickFilter[axis].get(), raw) / 32767.0);
    // At 100 % the whole travel is dead band; the formula would divide by zero.
    const double f = within(data.settings.joystickDeadzone(), 0.0, 100.0, 5.0) / 100.0;
    double g = 0.0;
    if (f < 1.0) {
        if (v < -f)
            g = (v + f) / (1.0 - f);
        else if (v > f)
            g = (v - f) / (1.0 - f);
    }
    const double s = data.settings.joystickInverted(axis) ? -1.0 : 1.0;
    const double out = within(data.settings.joystickMaxVelocity(axis), 0.0, 100.0, 10.0) * (s * g);
    if (!std::isfinite(out) || !manual || out == joystickCommand[axis] || !motion)
        return;
    sendVelocity(axis, out);
    joystickCommand[axis] = out;
}

void InputManager::handWheelChanged(Axis axis, short position)
{
    if (!isStickAxis(axis))
        return;
    // A reading outside a turn is folded into it.
    const ushort degrees = ushort(((position % 360) + 360) % 360);
    const AxisInputMode mode = inputMode[axis];
    if (mode != AIM_HandwheelPos && mode != AIM_HandwheelVel) {
        wheelPrimed[axis] = false;
        return;
    }
    if (!wheelPrimed[axis]) {
        wheelPrimed[axis] = true;
        wheelLast[axis] = degrees;
        return;
    }
    const double delta = angleDelta(degrees, wheelLast[axis]);
    const auto& settings = data.settings;
    if (mode == AIM_HandwheelPos) {
        const double step = delta * within(settings.handwheelDpt(axis), 0.0, 360.0, 10.0) / 360.0;
        sendStep(axis, step, within(settings.handwheelAccel(axis), 0.0, 50.0, 7.5),
                 within(settings.handwheelDecel(axis), 0.0, 50.0, 30.0));
    } else {
        const double step = delta * within(settings.handwheelVpt(axis), 0.0, 360.0, 10.0) / 360.0;
        const double m = within(settings.handwheelMaxVelocity(axis), 0.0, 50.0, 10.0);
        double velocity = clamp(-m, m, wheelVelocity[axis] + step);
        const auto& status = data.statusModel.status();
        if (axis < status.axis_size()) {
            const auto& entry = status.axis(axis);
            if ((velocity < 0.0 && entry.softlimitmin()) || (velocity > 0.0 && entry.softlimitmax()))
                velocity = 0.0;
        }
        wheelVelocity[axis] = velocity;
        sendVelocity(axis, velocity);
    }
    wheelLast[axis] = degrees;
}

void InputManager::poll()
{
    Joystick::pollDevices();
    // A joystick that is gone feeds nothing: its last readings would drive on.
    if (joystick && joystick->isValid()) {
        joystick->update();
        joystickAxisChanged(Az, joystick->value(Az));
        joystickAxisChanged(El, joystick->value(El));
    }
    for (auto& wheel : handwheels) {
        if (wheel) {
            wheel->checkForHandwheel();
            wheel->update();
        }
    }
    updatePollRate();
}

// Text and number editors and open popups keep their arrow keys and their repeats.
bool InputManager::keysBelongToEditor() const
{
    if (QApplication::activePopupWidget())
        return true;
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        return combo->isEditable();
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) || qobject_cast<QTextEdit*>(focus)
           || qobject_cast<QPlainTextEdit*>(focus);
}

bool InputManager::keyEvent(QEvent* event)
{
    auto* key = static_cast<QKeyEvent*>(event);
    Axis axis;
    double direction;
    // clang-format off
    switch (key->key()) {
    case Qt::Key_Left: axis = Az; direction = -1.0; break;
    case Qt::Key_Right: axis = Az; direction = 1.0; break;
    case Qt::Key_Up: axis = El; direction = 1.0; break;
    case Qt::Key_Down: axis = El; direction = -1.0; break;
    default: return false;
    }
    // clang-format on
    const bool handled = arrowArmed[axis] && !keysBelongToEditor();
    if (event->type() == QEvent::KeyRelease) {
        if (key->isAutoRepeat())
            return handled;
        // A release always ends the move, armed or not.
        if (arrowMoving[axis]) {
            sendVelocity(axis, 0.0);
            arrowMoving[axis] = false;
        }
        return handled;
    }
    if (!handled || key->isAutoRepeat())
        return handled;
    if (data.settings.arrowKeysEnabled()) {
        if (!arrowMoving[axis])
            sendVelocity(axis, direction * within(data.settings.arrowKeysVelocity(axis), 0.0, 50.0, 10.0));
        arrowMoving[axis] = true;
    }
    return true;
}

// The release of a held arrow goes to the other application.
void InputManager::stopArrows()
{
    for (const Axis axis : {Az, El}) {
        if (arrowMoving[axis]) {
            sendVelocity(axis, 0.0);
            arrowMoving[axis] = false;
        }
    }
}

bool InputManager::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ApplicationDeactivate:
        stopArrows();
        return false;
    case QEvent::ApplicationStateChange:
        if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive)
            stopArrows();
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return keyEvent(event);
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace Zelvorin
