#include "DelayedLink.h"
#include "LogCapture.h"
#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "VirtualJoystick.h"

#include "app/InputManager.h"
#include "connection/ControllerWatch.h"
#include "services/AuthClientService.h"
#include "services/MotionClientService.h"
#include "services/StatusClientService.h"

#include "motion.pb.h"
#include "status.pb.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>
#include <memory>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;
using Norvex::Motion::MovePositionRequest;
using Norvex::Motion::MoveVelocityRequest;

namespace {

const std::string InputStatusPath = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
const std::string InputEventsPath = "/Zelvorin.Norvex.Auth.GrpcService/GetEvents";
const std::string VelocityPath = "/Zelvorin.Norvex.Motion.GrpcService/MoveVelocity";
const std::string PositionPath = "/Zelvorin.Norvex.Motion.GrpcService/MovePosition";
constexpr int InputWaitMs = 10000;
const double InputNaN = std::numeric_limits<double>::quiet_NaN();
const QByteArray StickName = "Test Stick";

struct Velocity
{
    Axis axis;
    double velocity;
};

struct AxisState
{
    AxisOpMode mode = AOM_Manual;
    bool softMin = false;
    bool softMax = false;
};

// A window of the kinds of widget the arrow keys meet: one that takes keys, a line edit and a
// spin box. It records every key that reaches it.
class KeyTarget : public QWidget
{
public:
    KeyTarget()
    {
        setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(QStringLiteral("abcdef"), this);
        spin = new QSpinBox(this);
        spin->setRange(0, 100);
        spin->setValue(50);
        layout->addWidget(edit);
        layout->addWidget(spin);
        resize(200, 120);
    }

    QLineEdit* edit;
    QSpinBox* spin;
    int presses = 0;
    int repeats = 0;
    int releases = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override { ++(event->isAutoRepeat() ? repeats : presses); }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (!event->isAutoRepeat())
            ++releases;
    }
};

// The velocities a controller got, in the order they came.
std::vector<Velocity> velocitiesAt(const ControllerDouble& controller)
{
    std::vector<Velocity> list;
    for (const RecordedCall& call : controller.calls(VelocityPath))
        for (const auto& message : call.requests)
            if (auto* request = dynamic_cast<const MoveVelocityRequest*>(message.get())) {
                // Hand input never asks for a ramp.
                if (request->accel() != 0.0 || request->decel() != 0.0)
                    list.push_back({request->axis(), InputNaN});
                else
                    list.push_back({request->axis(), request->velocity()});
            }
    return list;
}

} // namespace

class TestInputManager : public QObject
{
    Q_OBJECT

public:
    explicit TestInputManager(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void joystickVelocities();
    void joystickSendsOnlyChanges();
    void aSlowControllerGetsOnlyTheLatestVelocity();
    void joystickWaitsForManual();
    void joystickPreferencesOutOfRange();
    void joystickUnpluggedWhileDeflected();
    void joystickFilterSettlesAndStaysFinite();
    void joystickRawReadingsReported();
    void wheelPositionSteps();
    void wheelVelocitySteps();
    void wheelUnpluggedInVelocityMode();
    void wheelsDisabledAreSilent();
    void garbageWheelReadingsFolded();
    void modeChangeStopsAndSignals();
    void arrowKeysMoveArmedAxes();
    void arrowKeysLeftThenRight();
    void arrowKeysStopOnDeactivation();
    void arrowKeysPassToEditorsAndUnarmedAxes();
    void arrowReleaseAfterDisarmingStops();
    void nothingBeforeConnectionAndResentAfterRestart();
    void movesEndWithTheirSession();
    void movesEndWithTheirLogin();
    void devicesWaitForOpen();
    void pollRateFollowsOpenDevices();
    void pollTimerFindsPluggedWheel();

private:
    InputManager& manager() { return bench->data->inputManager; }
    AppSettings& settings() { return bench->data->settings; }
    void pushStatus(AxisState az, AxisState el = {});
    std::vector<Velocity> velocities() const;
    // The last velocity sent; NaN when none was.
    double lastVelocity() const;
    std::vector<MovePositionRequest> positions() const;
    void useJoystick(Axis axis);
    void useWheels(Axis axis, AxisInputMode mode);
    void turn(VirtualJoystick& wheel, int degrees);
    void pollTwice();
    // How often the manager wakes to read its devices, in ms (0: it does not): the period of the
    // one timer it keeps running for them, or -1 when it has none or several.
    int pollPeriod();
    // A poll, and what it sent answered: hand input sends off the GUI thread.
    void pollOnce();
    // What hand input still had to send has gone out; then the double forgets every call.
    void clearCalls();
    // Waits until what hand input sends has gone out and been answered.
    void settle() const;

    QString isolationError;
    std::unique_ptr<SdlJoysticks> sdl;
    std::unique_ptr<ModelBench> bench;
    qint64 statusTime = 0;
};

void TestInputManager::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable("the application data listens for beacons, so it needs a network namespace of its own, and "
                         + isolationError));
    sdl = std::make_unique<SdlJoysticks>();
    QVERIFY2(sdl->ready, SDL_GetError());
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<MotionClientService>());
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(InputStatusPath));
}

void TestInputManager::cleanupTestCase()
{
    bench.reset();
    sdl.reset();
}

void TestInputManager::init()
{
    // Defaults, with nothing attached and every axis out of the hand-input modes.
    settings().setJoystickEnabled(false);
    settings().setHandwheelEnabled(false);
    manager().joystickChanged();
    manager().handWheelsChanged();
    settings().setJoystickDeadzone(5.0);
    for (const Axis axis : {Az, El}) {
        manager().setInput(axis, AIM_InputNone);
        manager().enableArrowKeys(axis, false);
        settings().setJoystickInverted(axis, false);
        settings().setJoystickMaxVelocity(axis, 10.0);
        settings().setJoystickFilterEnabled(axis, false);
        settings().setArrowKeysVelocity(axis, 10.0);
        settings().setHandwheelDpt(axis, 10.0);
        settings().setHandwheelAccel(axis, 7.5);
        settings().setHandwheelDecel(axis, 30.0);
        settings().setHandwheelVpt(axis, 10.0);
        settings().setHandwheelMaxVelocity(axis, 10.0);
    }
    settings().setArrowKeysEnabled(true);
    settings().setJoystickName(QString::fromLatin1(StickName));
    pushStatus({}, {});
    SdlJoysticks::flushEvents();
    clearCalls();
}

void TestInputManager::cleanup()
{
    settings().setJoystickEnabled(false);
    settings().setHandwheelEnabled(false);
    manager().joystickChanged();
    manager().handWheelsChanged();
}

void TestInputManager::pushStatus(AxisState az, AxisState el)
{
    Norvex::Status::Status status;
    status.set_time(statusTime += 100);
    for (const AxisState& state : {az, el}) {
        auto* entry = status.add_axis();
        entry->set_axis(static_cast<Axis>(status.axis_size() - 1));
        entry->set_modeactive(state.mode);
        entry->set_softlimitmin(state.softMin);
        entry->set_softlimitmax(state.softMax);
        entry->set_servookay(true);
    }
    QSignalSpy received(&bench->data->statusModel, &StatusModel::statusReceived);
    QCOMPARE(bench->controller->push(InputStatusPath, status), 1);
    QVERIFY(received.wait(InputWaitMs));
}

std::vector<Velocity> TestInputManager::velocities() const
{
    settle();
    return velocitiesAt(*bench->controller);
}

double TestInputManager::lastVelocity() const
{
    const auto sent = velocities();
    return sent.empty() ? InputNaN : sent.back().velocity;
}

std::vector<MovePositionRequest> TestInputManager::positions() const
{
    settle();
    std::vector<MovePositionRequest> list;
    for (const RecordedCall& call : bench->controller->calls(PositionPath))
        for (const auto& message : call.requests)
            if (auto* request = dynamic_cast<const MovePositionRequest*>(message.get()))
                list.push_back(*request);
    return list;
}

void TestInputManager::useJoystick(Axis axis)
{
    settings().setJoystickEnabled(true);
    manager().joystickChanged();
    QVERIFY(manager().hasJoystick());
    manager().setInput(axis, AIM_JoystickVel);
    clearCalls();
}

void TestInputManager::useWheels(Axis axis, AxisInputMode mode)
{
    settings().setHandwheelEnabled(true);
    manager().handWheelsChanged();
    QVERIFY(manager().hasHandWheels(axis));
    manager().setInput(axis, mode);
    clearCalls();
}

// Sets the wheel to an angle in whole degrees and lets the manager read it.
void TestInputManager::turn(VirtualJoystick& wheel, int degrees)
{
    // The middle of the degree, so the reading is exact.
    wheel.setAxis(0, Sint16(std::lround((degrees + 0.5) / 360.0 * 65536.0 - 32768.0)));
    pollOnce();
}

void TestInputManager::pollTwice()
{
    pollOnce();
    pollOnce();
}

int TestInputManager::pollPeriod()
{
    const QList<QTimer*> timers = manager().findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    if (timers.size() != 1)
        return -1;
    return timers.front()->isActive() ? timers.front()->interval() : 0;
}

void TestInputManager::pollOnce()
{
    manager().poll();
    settle();
}

void TestInputManager::clearCalls()
{
    settle();
    bench->controller->clearCalls();
}

// Without running the event loop: the manager's own poll timer would read the devices meanwhile.
void TestInputManager::settle() const
{
    QVERIFY(bench->data->tasks.waitForDone(InputWaitMs));
}

void TestInputManager::joystickVelocities()
{
    struct Row
    {
        Sint16 raw;
        bool inverted;
        double velocity;
    };
    // Each row differs from the one before, so each sends once.
    // clang-format off
    const Row rows[] = {
        {32767, false, 10.0},     {1638, false, 0.0},      {1639, false, 0.000209},
        {16384, false, 4.737},    {-32768, false, -10.0003}, {16384, true, -4.737},
        {-1639, true, 0.000209},
    };
    // clang-format on
    VirtualJoystick stick(StickName);
    useJoystick(Az);
    for (const Row& row : rows) {
        settings().setJoystickInverted(Az, row.inverted);
        stick.setAxis(0, row.raw);
        pollOnce();
        const auto sent = velocities();
        QVERIFY2(!sent.empty(), qPrintable(QString::number(row.raw)));
        QCOMPARE(sent.back().axis, Az);
        QVERIFY2(std::abs(sent.back().velocity - row.velocity) < 0.0005,
                 qPrintable(QStringLiteral("raw %1: %2").arg(row.raw).arg(sent.back().velocity)));
    }
    QCOMPARE(velocities().size(), std::size(rows));
    QCOMPARE(velocities()[0].velocity, 10.0);
}

void TestInputManager::joystickSendsOnlyChanges()
{
    VirtualJoystick stick(StickName);
    useJoystick(El);
    stick.setAxis(1, 20000);
    stick.setAxis(0, 30000); // Az is not in joystick mode
    for (int poll = 0; poll < 5; ++poll)
        pollOnce();
    QCOMPARE(velocities().size(), size_t(1));
    QCOMPARE(velocities()[0].axis, El);
    stick.setAxis(1, 20001);
    pollTwice();
    QCOMPARE(velocities().size(), size_t(2));
}

// The controller answers each velocity late: polls do not wait for it, a velocity not yet sent is
// replaced by the newer one, one velocity of the axis is out at a time, and the released stick's
// stop is the last one sent.
void TestInputManager::aSlowControllerGetsOnlyTheLatestVelocity()
{
    VirtualJoystick stick(StickName);
    useJoystick(Az);
    pushStatus({AOM_Manual});
    CallScript late;
    late.delay = std::chrono::milliseconds(300);
    bench->controller->script(VelocityPath, late);
    clearCalls();
    constexpr int Polls = 12;
    for (int step = 1; step <= Polls; ++step) {
        stick.setAxis(0, Sint16(step * 2500));
        manager().poll();
    }
    stick.setAxis(0, 0);
    manager().poll();
    // Not one answer came back while the stick moved: nothing waited for one.
    for (const RecordedCall& call : bench->controller->calls(VelocityPath))
        QVERIFY(!call.ended);
    const auto sent = velocities();
    bench->controller->clearScripts();
    // On a busy machine the sender may start only after the release: then the stop alone goes out.
    QVERIFY2(!sent.empty() && sent.size() <= 3, qPrintable(QString::number(sent.size())));
    QCOMPARE(sent.back().axis, Az);
    QCOMPARE(sent.back().velocity, 0.0);
    const std::vector<RecordedCall> calls = bench->controller->calls(VelocityPath);
    // The next went out after the one before was answered (the double stamps its end only once the
    // answer was written, which may be after the client already sent the next).
    for (size_t index = 1; index < calls.size(); ++index) {
        QVERIFY(calls[index - 1].answered);
        QVERIFY(calls[index].arrived >= *calls[index - 1].answered);
    }
}

void TestInputManager::joystickWaitsForManual()
{
    VirtualJoystick stick(StickName);
    useJoystick(Az);
    pushStatus({AOM_Standby});
    stick.setAxis(0, 32767);
    pollTwice();
    QVERIFY(velocities().empty());
    pushStatus({AOM_Manual});
    pollTwice();
    QCOMPARE(velocities().size(), size_t(1));
    QCOMPARE(velocities()[0].velocity, 10.0);

    // No entry for the axis at all reads as not Manual.
    Norvex::Status::Status empty;
    empty.set_time(statusTime += 100);
    QSignalSpy received(&bench->data->statusModel, &StatusModel::statusReceived);
    QCOMPARE(bench->controller->push(InputStatusPath, empty), 1);
    QVERIFY(received.wait(InputWaitMs));
    stick.setAxis(0, 0);
    pollTwice();
    QCOMPARE(velocities().size(), size_t(1));
}

void TestInputManager::joystickPreferencesOutOfRange()
{
    struct Row
    {
        const char* name;
        double deadzone;
        double maxVelocity;
        Sint16 raw;
        double velocity; // NaN: nothing sent
    };
    const Row rows[] = {
        {"dead zone 100 is all dead band", 100.0, 10.0, -32768, InputNaN},
        {"dead zone above 100", 250.0, 10.0, 32767, InputNaN},
        {"NaN dead zone is the default", InputNaN, 10.0, 32767, 10.0},
        {"negative dead zone keeps a centred stick still", -20.0, 10.0, 0, InputNaN},
        {"negative dead zone is none", -20.0, 10.0, 16384, 5.0},
        {"NaN maximum is the default", 5.0, InputNaN, 32767, 10.0},
        {"maximum above the page's", 5.0, 1e300, 32767, 100.0},
        {"negative maximum", 5.0, -10.0, 32767, InputNaN},
    };
    VirtualJoystick stick(StickName);
    useJoystick(Az);
    for (const Row& row : rows) {
        settings().setJoystickDeadzone(row.deadzone);
        settings().setJoystickMaxVelocity(Az, row.maxVelocity);
        // From a stopped axis each time.
        manager().setInput(Az, AIM_InputNone);
        manager().setInput(Az, AIM_JoystickVel);
        clearCalls();
        stick.setAxis(0, row.raw);
        pollTwice();
        const auto sent = velocities();
        if (std::isnan(row.velocity)) {
            QVERIFY2(sent.empty(), row.name);
            continue;
        }
        QVERIFY2(sent.size() == 1, qPrintable(QStringLiteral("%1: %2 sent, last %3").arg(QLatin1String(row.name)).arg(sent.size()).arg(sent.empty() ? 0.0 : sent.back().velocity)));
        QVERIFY2(std::abs(sent[0].velocity - row.velocity) < 0.001, row.name);
    }
}

void TestInputManager::joystickUnpluggedWhileDeflected()
{
    auto stick = std::make_unique<VirtualJoystick>(StickName);
    useJoystick(Az);
    manager().setInput(El, AIM_JoystickVel);
    QSignalSpy has(&manager(), &InputManager::hasJoystickChanged);
    stick->setAxis(0, -32768);
    pollTwice();
    clearCalls();
    stick.reset();
    for (int poll = 0; poll < 5; ++poll)
        pollOnce();
    QVERIFY(!manager().hasJoystick());
    QVERIFY(!has.isEmpty());
    // Only the axis it drove is stopped, once.
    const auto sent = velocities();
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].axis, Az);
    QCOMPARE(sent[0].velocity, 0.0);

    // Back in Manual after the loss, nothing of the gone joystick is sent.
    pushStatus({AOM_Standby});
    pushStatus({AOM_Manual});
    pollTwice();
    QCOMPARE(velocities().size(), size_t(1));
}

void TestInputManager::joystickFilterSettlesAndStaysFinite()
{
    struct Row
    {
        double bandwidth;
        bool settles; // to the full 10.0 after a second of full deflection
    };
    const Row rows[] = {{5.0, true},  {std::numeric_limits<double>::quiet_NaN(), true},
                        {1e9, false}, {25.0, false},
                        {0.0, false}, {-3.0, false}};
    VirtualJoystick stick(StickName);
    useJoystick(Az);
    for (const Row& row : rows) {
        const QString name = QString::number(row.bandwidth);
        settings().setJoystickFilterEnabled(Az, true);
        settings().setJoystickFilterBw(Az, row.bandwidth);
        // The filter is built at a mode change.
        manager().setInput(Az, AIM_InputNone);
        manager().setInput(Az, AIM_JoystickVel);
        clearCalls();
        stick.setAxis(0, 32767);
        for (int poll = 0; poll < 50; ++poll)
            pollOnce();
        // A cut-off of 0 Hz passes nothing; whatever is sent is finite and within the maximum.
        const auto sent = velocities();
        for (const Velocity& each : sent)
            QVERIFY2(std::isfinite(each.velocity) && std::abs(each.velocity) <= 10.0, qPrintable(name));
        if (row.settles) {
            QVERIFY2(!sent.empty(), qPrintable(name));
            // A low-pass: the first step is small, the last near full deflection.
            QVERIFY2(sent.front().velocity < 2.0, qPrintable(name));
            QVERIFY2(std::abs(sent.back().velocity - 10.0) < 0.01, qPrintable(name));
            QVERIFY2(sent.size() > 5, qPrintable(name));
        }
        stick.setAxis(0, 0);
        for (int poll = 0; poll < 50; ++poll)
            pollOnce();
    }
}

void TestInputManager::joystickRawReadingsReported()
{
    VirtualJoystick stick(StickName);
    useJoystick(Az);
    manager().setInput(Az, AIM_InputNone);
    clearCalls();
    QSignalSpy raw(&manager(), &InputManager::joystickRawChanged);
    stick.setAxis(0, -1234);
    stick.setAxis(1, 32767);
    pollTwice();
    QCOMPARE(raw.size(), 2);
    QCOMPARE(raw[0].at(0).value<Axis>(), Az);
    QCOMPARE(raw[0].at(1).toDouble(), -1234.0);
    QCOMPARE(raw[1].at(0).value<Axis>(), El);
    QCOMPARE(raw[1].at(1).toDouble(), 32767.0);
    // Reported, but nothing moves outside the joystick mode.
    QVERIFY(velocities().empty());
}

void TestInputManager::wheelPositionSteps()
{
    VirtualJoystick wheel("Azimuth Hand Wheel");
    useWheels(Az, AIM_HandwheelPos);
    struct Row
    {
        int degrees;
        double step; // NaN: nothing sent
    };
    const Row rows[] = {{100, InputNaN}, {101, 10.0 / 360}, {99, -20.0 / 360},
                        {359, InputNaN}, {0, 10.0 / 360},   {359, -10.0 / 360}};
    settings().setHandwheelAccel(Az, 7.5);
    QSignalSpy raw(&manager(), &InputManager::handWheelRawChanged);
    size_t expected = 0;
    for (const Row& row : rows) {
        if (row.degrees == 359 && std::isnan(row.step)) {
            // A jump of 100 degrees from 99 to 359 would be a move: prime again instead.
            manager().setInput(Az, AIM_InputNone);
            manager().setInput(Az, AIM_HandwheelPos);
        }
        turn(wheel, row.degrees);
        QCOMPARE(manager().handWheelPosition(Az), double(row.degrees));
        const auto moves = positions();
        if (std::isnan(row.step)) {
            QCOMPARE(moves.size(), expected);
            continue;
        }
        QCOMPARE(moves.size(), ++expected);
        const MovePositionRequest& move = moves.back();
        QCOMPARE(move.type(), MovePositionRequest::Relative);
        QCOMPARE(move.axis(), Az);
        QVERIFY2(std::abs(move.position() - row.step) < 1e-9, qPrintable(QString::number(row.degrees)));
        QCOMPARE(move.velocity(), 0.0);
        QCOMPARE(move.accel(), 7.5);
        QCOMPARE(move.decel(), 30.0);
    }
    QCOMPARE(raw.size(), int(std::size(rows)));
    QCOMPARE(raw.last().at(1).value<ushort>(), ushort(359));
}

void TestInputManager::wheelVelocitySteps()
{
    VirtualJoystick wheel("Elevation Hand Wheel");
    useWheels(El, AIM_HandwheelVel);
    turn(wheel, 324);
    QVERIFY(velocities().empty());
    // 36 degrees add 1.0, across the wrap.
    turn(wheel, 0);
    QCOMPARE(lastVelocity(), 1.0);
    QCOMPARE(velocities().back().axis, El);
    // Another turn and a half stops at the maximum.
    for (int degrees = 72; degrees <= 360 + 180; degrees += 36)
        turn(wheel, degrees % 360);
    QCOMPARE(lastVelocity(), 10.0);
    // Back down through zero to the other end.
    for (int degrees = 180 - 36; degrees >= -720; degrees -= 36)
        turn(wheel, (degrees % 360 + 360) % 360);
    QCOMPARE(lastVelocity(), -10.0);
    // Every reading sends, also at the bound.
    const size_t before = velocities().size();
    turn(wheel, 359);
    QCOMPARE(velocities().size(), before + 1);
    QCOMPARE(lastVelocity(), -10.0);

    // The soft limit in the direction of travel holds the axis.
    pushStatus({}, {AOM_Manual, true, false});
    turn(wheel, 2);
    QCOMPARE(lastVelocity(), 0.0);
    // Away from it the wheel builds up anew.
    turn(wheel, 38);
    QCOMPARE(lastVelocity(), 1.0);
    pushStatus({}, {AOM_Manual, false, true});
    turn(wheel, 74);
    QCOMPARE(lastVelocity(), 0.0);

    // A mode change stops the axis and primes again.
    pushStatus({}, {});
    turn(wheel, 110);
    QCOMPARE(lastVelocity(), 1.0);
    clearCalls();
    manager().setInput(El, AIM_HandwheelPos);
    QCOMPARE(velocities().size(), size_t(1));
    QCOMPARE(velocities()[0].velocity, 0.0);
    turn(wheel, 120);
    QVERIFY(positions().empty());
}

void TestInputManager::wheelUnpluggedInVelocityMode()
{
    auto wheel = std::make_unique<VirtualJoystick>("Azimuth Hand Wheel");
    useWheels(Az, AIM_HandwheelVel);
    QSignalSpy has(&manager(), &InputManager::hasHandWheelsChanged);
    turn(*wheel, 10);
    turn(*wheel, 82);
    QCOMPARE(lastVelocity(), 2.0);
    clearCalls();
    wheel.reset();
    for (int poll = 0; poll < 5; ++poll)
        pollOnce();
    QVERIFY(!manager().hasHandWheels(Az));
    QCOMPARE(has.size(), 1);
    QCOMPARE(velocities().size(), size_t(1));
    QCOMPARE(velocities()[0].axis, Az);
    QCOMPARE(velocities()[0].velocity, 0.0);

    // Plugged in again it primes before it moves.
    wheel = std::make_unique<VirtualJoystick>("Azimuth Hand Wheel");
    turn(*wheel, 200);
    QVERIFY(manager().hasHandWheels(Az));
    QCOMPARE(has.size(), 2);
    turn(*wheel, 236);
    QCOMPARE(lastVelocity(), 1.0);
}

void TestInputManager::wheelsDisabledAreSilent()
{
    VirtualJoystick wheel("Azimuth Hand Wheel");
    useWheels(Az, AIM_HandwheelPos);
    turn(wheel, 10);
    turn(wheel, 11);
    QCOMPARE(positions().size(), size_t(1));
    settings().setHandwheelEnabled(false);
    manager().handWheelsChanged();
    QVERIFY(!manager().hasHandWheels(Az));
    QCOMPARE(manager().handWheelPosition(Az), 0.0);
    for (int degrees = 12; degrees < 40; degrees += 3)
        turn(wheel, degrees);
    QCOMPARE(positions().size(), size_t(1));
    QVERIFY(velocities().empty());
}

void TestInputManager::garbageWheelReadingsFolded()
{
    // The slot itself, as a wheel would call it, with readings no wheel gives.
    manager().setInput(El, AIM_HandwheelPos);
    clearCalls();
    manager().handWheelChanged(El, 359);
    manager().handWheelChanged(El, 361); // one turn on: 1 degree, +2 from 359
    settle();
    manager().handWheelChanged(El, -1); // 359, -2
    manager().handWheelChanged(AllAxes, 20);
    const auto moves = positions();
    QCOMPARE(moves.size(), size_t(2));
    QVERIFY(std::abs(moves[0].position() - 20.0 / 360) < 1e-9);
    QVERIFY(std::abs(moves[1].position() + 20.0 / 360) < 1e-9);
}

void TestInputManager::modeChangeStopsAndSignals()
{
    QSignalSpy changed(&manager(), &InputManager::inputModeChanged);
    manager().setInput(Az, AIM_HandwheelVel);
    manager().setInput(Az, AIM_HandwheelVel); // unchanged: nothing
    manager().setInput(AllAxes, AIM_JoystickVel);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0].at(0).value<Axis>(), Az);
    QCOMPARE(manager().input(Az), AIM_HandwheelVel);
    QCOMPARE(manager().input(El), AIM_InputNone);
    QCOMPARE(manager().input(AllAxes), AIM_InputNone);
    const auto sent = velocities();
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].axis, Az);
    QCOMPARE(sent[0].velocity, 0.0);
    QVERIFY(!manager().hasHandWheels(AllAxes));
}

void TestInputManager::arrowKeysMoveArmedAxes()
{
    KeyTarget target;
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    target.setFocus();
    QWindow* window = target.windowHandle();
    manager().enableArrowKeys(Az, true);
    manager().enableArrowKeys(El, true);
    settings().setArrowKeysVelocity(El, 4.0);

    struct Row
    {
        Qt::Key key;
        Axis axis;
        double velocity;
    };
    const Row rows[] = {
        {Qt::Key_Left, Az, -10.0}, {Qt::Key_Right, Az, 10.0}, {Qt::Key_Up, El, 4.0}, {Qt::Key_Down, El, -4.0}};
    for (const Row& row : rows) {
        clearCalls();
        QTest::simulateEvent(window, true, row.key, Qt::ShiftModifier, QString(), false);
        settle();
        QTest::simulateEvent(window, false, row.key, Qt::ShiftModifier, QString(), true);
        QTest::simulateEvent(window, true, row.key, Qt::ShiftModifier, QString(), true);
        QTest::simulateEvent(window, false, row.key, Qt::ShiftModifier, QString(), false);
        const auto sent = velocities();
        QCOMPARE(sent.size(), size_t(2));
        QCOMPARE(sent[0].axis, row.axis);
        QCOMPARE(sent[0].velocity, row.velocity);
        QCOMPARE(sent[1].axis, row.axis);
        QCOMPARE(sent[1].velocity, 0.0);
    }
    // Handled arrows, their repeats included, never reach the widget; other keys do.
    QCOMPARE(target.presses + target.repeats + target.releases, 0);
    QTest::keyClick(window, Qt::Key_A);
    QCOMPARE(target.presses, 1);

    // Disabled in the preferences: consumed, nothing sent.
    settings().setArrowKeysEnabled(false);
    clearCalls();
    QTest::keyClick(window, Qt::Key_Left);
    QVERIFY(velocities().empty());
    QCOMPARE(target.presses, 1);
}

void TestInputManager::arrowKeysLeftThenRight()
{
    KeyTarget target;
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    target.setFocus();
    QWindow* window = target.windowHandle();
    manager().enableArrowKeys(Az, true);
    QTest::keyPress(window, Qt::Key_Left);
    settle();
    QTest::keyPress(window, Qt::Key_Right);
    QTest::keyRelease(window, Qt::Key_Right);
    QTest::keyRelease(window, Qt::Key_Left);
    const auto sent = velocities();
    QCOMPARE(sent.size(), size_t(2));
    QCOMPARE(sent[0].velocity, -10.0);
    QCOMPARE(sent[1].velocity, 0.0);
}

void TestInputManager::arrowKeysStopOnDeactivation()
{
    KeyTarget target;
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    target.setFocus();
    QWindow* window = target.windowHandle();
    manager().enableArrowKeys(El, true);
    QTest::keyPress(window, Qt::Key_Up);
    QCOMPARE(velocities().size(), size_t(1));
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &deactivate);
    QCOMPARE(velocities().size(), size_t(2));
    QCOMPARE(velocities()[1].axis, El);
    QCOMPARE(velocities()[1].velocity, 0.0);
    // The release that comes later stops nothing more.
    QTest::keyRelease(window, Qt::Key_Up);
    QCOMPARE(velocities().size(), size_t(2));
}

void TestInputManager::arrowKeysPassToEditorsAndUnarmedAxes()
{
    KeyTarget target;
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    QWindow* window = target.windowHandle();

    // Unarmed: the widget gets the arrows and their repeats.
    target.setFocus();
    QTest::simulateEvent(window, true, Qt::Key_Left, Qt::NoModifier, QString(), false);
    QTest::simulateEvent(window, true, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QTest::simulateEvent(window, false, Qt::Key_Left, Qt::NoModifier, QString(), false);
    QCOMPARE(target.presses, 1);
    QCOMPARE(target.repeats, 1);
    QCOMPARE(target.releases, 1);

    // Armed, but a text or number editor has the focus: it keeps its keys and repeats.
    manager().enableArrowKeys(Az, true);
    manager().enableArrowKeys(El, true);
    target.edit->setFocus();
    target.edit->setCursorPosition(6);
    QTest::simulateEvent(window, true, Qt::Key_Left, Qt::NoModifier, QString(), false);
    QTest::simulateEvent(window, true, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QTest::simulateEvent(window, false, Qt::Key_Left, Qt::NoModifier, QString(), false);
    QCOMPARE(target.edit->cursorPosition(), 4);
    target.spin->setFocus();
    QTest::simulateEvent(window, true, Qt::Key_Up, Qt::NoModifier, QString(), false);
    QTest::simulateEvent(window, true, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QTest::simulateEvent(window, false, Qt::Key_Up, Qt::NoModifier, QString(), false);
    QVERIFY(target.spin->value() > 50);
    QVERIFY(velocities().empty());
    // Repeats of other keys reach editors too.
    target.edit->setFocus();
    target.edit->clear();
    QTest::simulateEvent(window, true, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"), false);
    QTest::simulateEvent(window, true, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"), true);
    QTest::simulateEvent(window, false, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"), false);
    QCOMPARE(target.edit->text(), QStringLiteral("xx"));
}

void TestInputManager::arrowReleaseAfterDisarmingStops()
{
    KeyTarget target;
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    target.setFocus();
    QWindow* window = target.windowHandle();
    manager().enableArrowKeys(Az, true);
    QTest::keyPress(window, Qt::Key_Right);
    settle();
    manager().enableArrowKeys(Az, false);
    QTest::keyRelease(window, Qt::Key_Right);
    settle();
    // Armed again, the next press moves.
    manager().enableArrowKeys(Az, true);
    QTest::keyPress(window, Qt::Key_Left);
    settle();
    QTest::keyRelease(window, Qt::Key_Left);
    const auto sent = velocities();
    QCOMPARE(sent.size(), size_t(4));
    QCOMPARE(sent[0].velocity, 10.0);
    QCOMPARE(sent[1].velocity, 0.0);
    QCOMPARE(sent[2].velocity, -10.0);
    QCOMPARE(sent[3].velocity, 0.0);
}

void TestInputManager::nothingBeforeConnectionAndResentAfterRestart()
{
    // A client of its own, not yet connected, with the stick held from the start.
    VirtualJoystick stick(StickName);
    stick.setAxis(0, 32767);
    ModelBench fresh;
    QVERIFY(fresh.addService<MotionClientService>());
    QVERIFY(fresh.addService<StatusClientService>());
    AppSettings& prefs = fresh.data->settings;
    prefs.setJoystickEnabled(true);
    prefs.setJoystickName(QString::fromLatin1(StickName));
    prefs.setJoystickFilterEnabled(Az, false);
    InputManager& input = fresh.data->inputManager;
    input.joystickChanged();
    QVERIFY(input.hasJoystick());
    input.setInput(Az, AIM_JoystickVel);
    for (int poll = 0; poll < 5; ++poll)
        input.poll();
    QVERIFY(fresh.startServing());
    QVERIFY(fresh.connectAndLogin());
    QVERIFY(fresh.startStreams(InputStatusPath));
    qint64 time = 0;
    auto manualStatus = [&] {
        Norvex::Status::Status status;
        status.set_time(time += 100);
        for (int axis = 0; axis < 2; ++axis) {
            auto* entry = status.add_axis();
            entry->set_axis(static_cast<Axis>(axis));
            entry->set_modeactive(AOM_Manual);
        }
        QSignalSpy received(&fresh.data->statusModel, &StatusModel::statusReceived);
        fresh.controller->push(InputStatusPath, status);
        return received.wait(InputWaitMs);
    };
    QVERIFY(manualStatus());
    QVERIFY(QTest::qWaitFor([&] { return !fresh.controller->calls(VelocityPath).empty(); }, InputWaitMs));
    for (int poll = 0; poll < 5; ++poll)
        input.poll();
    QCOMPARE(fresh.controller->calls(VelocityPath).size(), size_t(1));

    // The controller restarts; after the new login the held stick is sent again.
    QVERIFY(fresh.loseController());
    fresh.controller->clearCalls();
    QVERIFY(fresh.connectAndLogin());
    QVERIFY(fresh.startStreams(InputStatusPath));
    QVERIFY(manualStatus());
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const RecordedCall& call : fresh.controller->calls(VelocityPath))
                for (const auto& message : call.requests)
                    if (auto* request = dynamic_cast<const MoveVelocityRequest*>(message.get()))
                        if (request->axis() == Az && request->velocity() == 10.0)
                            return true;
            return false;
        },
        InputWaitMs));
}

// The host goes (a change of server, or a disconnect and the same server again) with moves of
// both axes out at a controller that does not answer them and moves waiting behind them: the ones
// out are cancelled on the wire, the waiting ones never go out, the stop of a key held when the
// host went and let go as the next connection is made goes nowhere, the stops of mode changes
// report nothing and are named once in the log; the next session's moves go out on its
// connection alone.
void TestInputManager::movesEndWithTheirSession()
{
    struct Row
    {
        const char* what;
        bool anotherServer;
    };
    const Row rows[] = {{"another server", true}, {"disconnect, then the same server", false}};
    KeyTarget target;
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    target.setFocus();
    QWindow* window = target.windowHandle();
    const CallLimits limits = bench->data->clientChannel.limits();
    for (const Row& row : rows) {
        // Long deadlines: a call that ends early was cancelled.
        CallLimits patient = limits;
        patient.unaryDeadline = std::chrono::seconds(30);
        bench->data->clientChannel.watch()->setLimits(patient);
        manager().enableArrowKeys(Az, true);
        manager().enableArrowKeys(El, true);
        CallScript silent;
        silent.neverAnswer = true;
        bench->controller->script(VelocityPath, silent);
        LogCapture::install();
        LogCapture::clear();
        int reported = 0;
        const auto stopped = [&reported](Core::Status) { ++reported; };

        // Azimuth: a key's move out, its stop waiting.
        QTest::keyPress(window, Qt::Key_Left);
        QVERIFY(bench->controller->waitForCalls(VelocityPath, 1, ModelBench::Timeout));
        QTest::keyRelease(window, Qt::Key_Left);
        // Elevation: a mode change's stop out, the next one's waiting, and a key held meanwhile.
        manager().setInput(El, AIM_HandwheelPos, stopped, QStringLiteral("Elevation Position Stop"));
        QVERIFY(bench->controller->waitForCalls(VelocityPath, 2, ModelBench::Timeout));
        QTest::keyPress(window, Qt::Key_Up);
        manager().setInput(El, AIM_HandwheelVel, stopped, QStringLiteral("Elevation Velocity Stop"));

        QTemporaryDir elsewhere;
        std::unique_ptr<ControllerDouble> other;
        if (row.anotherServer) {
            other = bench->anotherController(elsewhere);
            QVERIFY(other->start());
        } else {
            bench->data->clientChannel.disconnectFromHost();
        }
        ControllerDouble& now = row.anotherServer ? *other : *bench->controller;
        // Cancelled on the wire, long before their deadline, and nothing followed them.
        const auto oldCallsEnded = [&] {
            const bool ended = QTest::qWaitFor(
                [&] {
                    const std::vector<RecordedCall> calls = bench->controller->calls(VelocityPath);
                    return calls.size() == 2 && calls[0].ended && calls[1].ended;
                },
                5000);
            const bool alone =
                bench->data->tasks.waitForDone(InputWaitMs) && bench->controller->calls(VelocityPath).size() == 2;
            bench->controller->clearScripts();
            bench->controller->clearCalls();
            return ended && alone;
        };
        if (!row.anotherServer)
            QVERIFY2(oldCallsEnded(), row.what);
        // The key held across the change is let go as the next connection is made: that stop
        // belongs to no session's move, so it goes nowhere.
        bench->data->clientChannel.connectToHost(QString::fromStdString(now.target()));
        QTest::keyRelease(window, Qt::Key_Up);
        const QStringList log = LogCapture::all();
        LogCapture::uninstall();
        QCOMPARE(log.filter(QStringLiteral("Elevation Position Stop")).size(), 1);
        QVERIFY2(log.filter(QStringLiteral("Elevation Position Stop")).front().startsWith(QStringLiteral("Sent")),
                 row.what);
        QCOMPARE(log.filter(QStringLiteral("Elevation Velocity Stop")).size(), 1);
        QVERIFY2(log.filter(QStringLiteral("Elevation Velocity Stop")).front().startsWith(QStringLiteral("Not sent")),
                 row.what);
        if (row.anotherServer)
            QVERIFY2(oldCallsEnded(), row.what);
        QTRY_VERIFY_WITH_TIMEOUT(bench->data->clientChannel.isConnected(), 10000);
        QCOMPARE(bench->auth->login(QStringLiteral("operator"), QStringLiteral("secret")), 0);
        bench->data->clientChannel.startAsyncStreams();
        QVERIFY(now.waitForOpenStreams(InputStatusPath, 1, ModelBench::Timeout));
        // The next session's own key goes out there alone.
        QTest::keyPress(window, Qt::Key_Right);
        QVERIFY(now.waitForCalls(VelocityPath, 1, ModelBench::Timeout));
        QTest::keyRelease(window, Qt::Key_Right);
        QVERIFY(now.waitForCalls(VelocityPath, 2, ModelBench::Timeout));
        settle();
        QVERIFY(bench->settle());
        // Counted as calls too: one refused before the login carries no request the double read.
        QCOMPARE(now.calls(VelocityPath).size(), size_t(2));
        const std::vector<Velocity> sent = velocitiesAt(now);
        QCOMPARE(sent.size(), size_t(2));
        QCOMPARE(sent[0].axis, Az);
        QCOMPARE(sent[0].velocity, 10.0);
        QCOMPARE(sent[1].axis, Az);
        QCOMPARE(sent[1].velocity, 0.0);
        QCOMPARE(reported, 0);
        if (row.anotherServer) {
            QVERIFY(bench->controller->calls(VelocityPath).empty());
            QVERIFY(bench->connectAndLogin());
            QVERIFY(bench->startStreams(InputStatusPath));
        }
        bench->data->clientChannel.watch()->setLimits(limits);
        clearCalls();
    }
}

// The link is cut and its reconnection takes longer than the grace (a slow handshake): the login
// is lost. The stop of a mode change given while gRPC reconnects waits in the channel; it ends
// with the login, named once in the log and reporting nothing, and never reaches the controller,
// also once the connection is back. While no login holds the keys send nothing; the next login's
// moves go out alone.
void TestInputManager::movesEndWithTheirLogin()
{
    ModelBench fresh;
    QVERIFY(fresh.addService<MotionClientService>());
    QVERIFY(fresh.startServing());
    DelayedLink link(fresh.controller->target());
    QVERIFY(link.start());
    ClientChannel& channel = fresh.data->clientChannel;
    // As the main window does: a lost channel ends the login.
    connect(&channel, &ClientChannel::channelDisconnected, fresh.auth.data(),
            &AuthClientService::onChannelDisconnected);
    CallLimits limits = channel.limits();
    // Long deadlines, and no mark of the silent controller: a call that ends early was cancelled.
    limits.unaryDeadline = std::chrono::seconds(60);
    limits.livenessFloor = std::chrono::seconds(60);
    channel.watch()->setLimits(limits);
    channel.connectToHost(QString::fromStdString(link.target()));
    QTRY_VERIFY_WITH_TIMEOUT(channel.isConnected(), InputWaitMs);
    QCOMPARE(fresh.auth->login(QStringLiteral("operator"), QStringLiteral("secret")).code(), 0);
    QVERIFY(fresh.startStreams(InputEventsPath));
    InputManager& input = fresh.data->inputManager;
    fresh.data->settings.setArrowKeysEnabled(true);
    fresh.data->settings.setArrowKeysVelocity(Az, 10.0);
    input.enableArrowKeys(Az, true);
    KeyTarget target;
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    target.setFocus();
    QWindow* window = target.windowHandle();
    int reported = 0;
    const auto stopped = [&reported](Core::Status) { ++reported; };
    fresh.controller->clearCalls();
    LogCapture::install();
    LogCapture::clear();

    // The next connection's handshake takes 6 s; the moves wait for it in the channel.
    // A grace of 3 s, or what a reconnection needs at least where that is more (one gRPC
    // back-off, a state poll and a handshake over the measured round trip; with room, as the round
    // trip moves), so the channel keeps it; a handshake of 6 s each way outlasts it.
    limits.reconnectGrace = std::chrono::milliseconds(0);
    channel.watch()->setLimits(limits);
    limits.reconnectGrace =
        std::max(std::chrono::milliseconds(3000), channel.reconnectGrace() + std::chrono::milliseconds(500));
    channel.watch()->setLimits(limits);
    QCOMPARE(channel.reconnectGrace(), limits.reconnectGrace);
    QVERIFY(limits.reconnectGrace < std::chrono::seconds(6));
    const int accepted = link.acceptedConnections();
    link.setDelay(std::chrono::seconds(6));
    link.cut();
    QTRY_VERIFY_WITH_TIMEOUT(link.acceptedConnections() > accepted, InputWaitMs);
    input.setInput(Az, AIM_HandwheelVel, stopped, QStringLiteral("Azimuth Velocity Stop"));
    QTRY_VERIFY_WITH_TIMEOUT(!channel.isConnected(), InputWaitMs);
    link.setDelay(std::chrono::milliseconds(0));
    const QStringList log = LogCapture::all();
    LogCapture::uninstall();
    QCOMPARE(log.filter(QStringLiteral("Azimuth Velocity Stop")).size(), 1);
    QVERIFY(log.filter(QStringLiteral("Azimuth Velocity Stop")).front().startsWith(QStringLiteral("Sent")));

    // No login holds, while the connection waits and once it is back.
    QTest::keyPress(window, Qt::Key_Left);
    QTest::keyRelease(window, Qt::Key_Left);
    QTRY_VERIFY_WITH_TIMEOUT(channel.isConnected(), 30000);
    QTest::keyPress(window, Qt::Key_Left);
    QTest::keyRelease(window, Qt::Key_Left);

    QCOMPARE(fresh.auth->login(QStringLiteral("operator"), QStringLiteral("secret")).code(), 0);
    QVERIFY(fresh.startStreams(InputEventsPath));
    QTest::keyPress(window, Qt::Key_Right);
    QVERIFY(fresh.controller->waitForCalls(VelocityPath, 1, ModelBench::Timeout));
    QTest::keyRelease(window, Qt::Key_Right);
    QVERIFY(fresh.controller->waitForCalls(VelocityPath, 2, ModelBench::Timeout));
    QVERIFY(fresh.data->tasks.waitForDone(InputWaitMs));
    QVERIFY(fresh.settle());
    // Counted as calls too: one refused for its token carries no request the double read.
    QCOMPARE(fresh.controller->calls(VelocityPath).size(), size_t(2));
    const std::vector<Velocity> sent = velocitiesAt(*fresh.controller);
    QCOMPARE(sent.size(), size_t(2));
    QCOMPARE(sent[0].axis, Az);
    QCOMPARE(sent[0].velocity, 10.0);
    QCOMPARE(sent[1].velocity, 0.0);
    QCOMPARE(reported, 0);
    channel.disconnectFromHost();
}

// A manager told to wait opens no device, not even an enabled and attached one, until
// openDevices(); that opens it and tells so once, and a second call changes nothing.
void TestInputManager::devicesWaitForOpen()
{
    VirtualJoystick stick(StickName);
    settings().setJoystickEnabled(true);
    InputManager waiting(*bench->data, nullptr, InputManager::Devices::OnOpen);
    QSignalSpy has(&waiting, &InputManager::hasJoystickChanged);
    QVERIFY(!waiting.hasJoystick());
    waiting.openDevices();
    QVERIFY(waiting.hasJoystick());
    QCOMPARE(has.size(), 1);
    waiting.openDevices();
    QVERIFY(waiting.hasJoystick());
    QCOMPARE(has.size(), 1);
}

void TestInputManager::pollRateFollowsOpenDevices()
{
    struct Row
    {
        const char* name;
        bool joystick;
        bool wheels;
        QByteArray device;
        int beforePlug;
        int plugged;
    };
    const int Fast = InputManager::PollMs;
    const int Slow = InputManager::HotPlugPollMs;
    // clang-format off
    const Row rows[] = {
        {"nothing enabled",             false, false, "Azimuth Hand Wheel",   0,    0},
        {"azimuth wheel",               false, true,  "Azimuth Hand Wheel",   Slow, Fast},
        {"elevation wheel",             false, true,  "Elevation Hand Wheel", Slow, Fast},
        {"joystick",                    true,  false, StickName,              Slow, Fast},
        {"joystick, another device",    true,  false, "Pedals",               Slow, Slow},
        {"wheels, the joystick device", false, true,  StickName,              Slow, Slow},
        {"both, a wheel",               true,  true,  "Azimuth Hand Wheel",   Slow, Fast},
    };
    // clang-format on
    for (const Row& row : rows) {
        settings().setJoystickEnabled(row.joystick);
        settings().setHandwheelEnabled(row.wheels);
        manager().joystickChanged();
        manager().handWheelsChanged();
        QVERIFY2(pollPeriod() == row.beforePlug, row.name);
        auto device = std::make_unique<VirtualJoystick>(row.device);
        pollTwice();
        QVERIFY2(pollPeriod() == row.plugged, row.name);
        // Unplugged, the wait for the next device is slow again.
        device.reset();
        for (int poll = 0; poll < 5; ++poll)
            pollOnce();
        QVERIFY2(!manager().hasJoystick() && !manager().hasHandWheels(Az) && !manager().hasHandWheels(El), row.name);
        QVERIFY2(pollPeriod() == row.beforePlug, row.name);
    }
    settings().setJoystickEnabled(false);
    settings().setHandwheelEnabled(false);
    manager().joystickChanged();
    manager().handWheelsChanged();
    QCOMPARE(pollPeriod(), 0);
}

// The slow poll is the only thing that notices a device plugged in: no one calls poll() here.
void TestInputManager::pollTimerFindsPluggedWheel()
{
    settings().setHandwheelEnabled(true);
    manager().handWheelsChanged();
    QCOMPARE(pollPeriod(), InputManager::HotPlugPollMs);
    VirtualJoystick wheel("Elevation Hand Wheel");
    QTRY_VERIFY_WITH_TIMEOUT(manager().hasHandWheels(El), InputWaitMs);
    QCOMPARE(pollPeriod(), InputManager::PollMs);
}

NORVEX_TEST_ENTRY(TestInputManager)
{
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    TestInputManager test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inputmanager.moc"
