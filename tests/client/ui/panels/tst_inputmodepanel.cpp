/*
 * Tests the panel that offers the input modes of one axis as three exclusive buttons and keeps
 * them in step with the input manager in both directions. Virtual joysticks stand for the attached
 * devices, and the controller double records the MoveVelocity calls that the manager sends when a
 * mode changes. The bench and SDL are set up once for the whole class, so init() brings settings,
 * devices and modes back to a known state before each test. Since calls are sent from worker
 * tasks, tests wait for those before counting.
 */
#include "ui/panels/InputModePanel.h"

#include "services/MotionClientService.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "VirtualJoystick.h"

#include "motion.pb.h"

#include <QPushButton>
#include <QApplication>
#include <QTest>

#include <memory>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string VelocityPath = "/Zelvorin.Norvex.Motion.GrpcService/MoveVelocity";

// Plain pointers into one panel, which owns the buttons; they are valid only as long as that panel
// lives.
struct Buttons
{
    QPushButton* hwPosition;
    QPushButton* hwVelocity;
    QPushButton* jsVelocity;
};

// Looks the buttons up by object name. A name that isn't found gives a null pointer, which form()
// checks before the other tests rely on it.
Buttons buttonsOf(InputModePanel& panel)
{
    return {panel.findChild<QPushButton*>(QStringLiteral("hwPositionButton")),
            panel.findChild<QPushButton*>(QStringLiteral("hwVelocityButton")),
            panel.findChild<QPushButton*>(QStringLiteral("jsVelocityButton"))};
}

} // namespace

class TestInputModePanel : public QObject
{
    Q_OBJECT

public:
    explicit TestInputModePanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void form();
    void followsTheManager();
    void clicksSetTheMode();
    void joystickLostFallsBack();
    void velocityModePreference();

private:
    InputManager& manager() { return bench->data->inputManager; }
    AppSettings& settings() { return bench->data->settings; }
    // Once what hand input had to send went out (it sends off the GUI thread).
    size_t velocityCalls() const
    {
        bench->data->tasks.waitForDone(10000);
        return bench->controller->calls(VelocityPath).size();
    }

    QString isolationError;
    std::unique_ptr<SdlJoysticks> sdl;
    std::unique_ptr<ModelBench> bench;
};

void TestInputModePanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    // SDL has to be ready before the bench, and cleanupTestCase() takes the two down in the
    // reverse order.
    sdl = std::make_unique<SdlJoysticks>();
    QVERIFY2(sdl->ready, SDL_GetError());
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<MotionClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
}

void TestInputModePanel::cleanupTestCase()
{
    bench.reset();
    sdl.reset();
}

void TestInputModePanel::init()
{
    // The settings come first, then joystickChanged() and handWheelsChanged() make the manager
    // look at them, and last both axes go to hand wheel position. That mode needs no device, so it
    // holds as a start for every test.
    settings().setJoystickEnabled(false);
    settings().setHandwheelEnabled(false);
    settings().setHandwheelVelocityModeEnabled(true);
    settings().setJoystickName(QStringLiteral("Panel Stick"));
    manager().joystickChanged();
    manager().handWheelsChanged();
    manager().setInput(Az, AIM_HandwheelPos);
    manager().setInput(El, AIM_HandwheelPos);
    // What hand input still sends goes out first.
    bench->data->tasks.waitForDone(10000);
    bench->controller->clearCalls();
}

void TestInputModePanel::form()
{
    InputModePanel panel(*bench->data, Az);
    const Buttons buttons = buttonsOf(panel);
    QVERIFY(buttons.hwPosition && buttons.hwVelocity && buttons.jsVelocity);
    QCOMPARE(buttons.hwPosition->text(), QStringLiteral("HW Position"));
    QCOMPARE(buttons.hwVelocity->text(), QStringLiteral("HW Velocity"));
    QCOMPARE(buttons.jsVelocity->text(), QStringLiteral("JS Velocity"));
    // Being exclusive, checking one button unchecks its siblings. The other tests can therefore
    // look at the one button they expect to be checked.
    for (QPushButton* button : {buttons.hwPosition, buttons.hwVelocity, buttons.jsVelocity}) {
        QVERIFY(button->isCheckable());
        QVERIFY(button->autoExclusive());
        QCOMPARE(button->property("control").toString(), QStringLiteral("inputmode"));
    }
    QCOMPARE(buttons.jsVelocity->property("align").toString(), QStringLiteral("right"));
    QCOMPARE(buttons.hwVelocity->property("align").toString(), QStringLiteral("center"));
    QVERIFY(buttons.hwPosition->isChecked());
    // Nothing attached: only the position mode is offered.
    QVERIFY(buttons.hwPosition->isEnabled());
    QVERIFY(!buttons.hwVelocity->isEnabled());
    QVERIFY(!buttons.jsVelocity->isEnabled());
}

void TestInputModePanel::followsTheManager()
{
    // The name must be the one init() puts into the settings, or the manager wouldn't take this
    // stick as its joystick.
    VirtualJoystick stick("Panel Stick");
    settings().setJoystickEnabled(true);
    manager().joystickChanged();
    InputModePanel az(*bench->data, Az);
    InputModePanel el(*bench->data, El);
    const Buttons azButtons = buttonsOf(az);
    const Buttons elButtons = buttonsOf(el);
    QVERIFY(azButtons.jsVelocity->isEnabled());

    struct Row
    {
        AxisInputMode mode;
        QPushButton* checked;
    };
    // Six modes share three buttons: joystick, arrow keys and no input show as JS Velocity,
    // designate and hand wheel position as HW Position. Each row differs from the one before it,
    // and the first from the mode set in init(), because a repeated mode is ignored and would send
    // no stop. So six rows give exactly six calls.
    const Row rows[] = {{AIM_JoystickVel, azButtons.jsVelocity},  {AIM_DesignatePos, azButtons.hwPosition},
                        {AIM_ArrowKeyVel, azButtons.jsVelocity},  {AIM_InputNone, azButtons.jsVelocity},
                        {AIM_HandwheelVel, azButtons.hwVelocity}, {AIM_HandwheelPos, azButtons.hwPosition}};
    for (const Row& row : rows) {
        manager().setInput(Az, row.mode);
        // Each stop goes out before the next change would replace it.
        bench->data->tasks.waitForDone(10000);
        QVERIFY2(row.checked->isChecked(), qPrintable(QString::number(row.mode)));
        // The other axis's panel is left alone.
        QVERIFY(elButtons.hwPosition->isChecked());
    }
    // Showing the manager's modes sent only the manager's own stops, one per change.
    QCOMPARE(velocityCalls(), std::size(rows));
}

void TestInputModePanel::clicksSetTheMode()
{
    VirtualJoystick stick("Panel Stick");
    settings().setJoystickEnabled(true);
    manager().joystickChanged();
    InputModePanel panel(*bench->data, El);
    const Buttons buttons = buttonsOf(panel);
    QTest::mouseClick(buttons.jsVelocity, Qt::LeftButton);
    QCOMPARE(manager().input(El), AIM_JoystickVel);
    QCOMPARE(manager().input(Az), AIM_HandwheelPos);
    // Leaving hand wheel position for the joystick sent one stop. The later counts include it:
    // still 1 after the repeated click, 2 after going back.
    QCOMPARE(velocityCalls(), size_t(1));
    // The checked button again: the manager ignores the same mode.
    QTest::mouseClick(buttons.jsVelocity, Qt::LeftButton);
    QCOMPARE(velocityCalls(), size_t(1));
    QTest::mouseClick(buttons.hwPosition, Qt::LeftButton);
    QCOMPARE(manager().input(El), AIM_HandwheelPos);
    QCOMPARE(velocityCalls(), size_t(2));
}

void TestInputModePanel::joystickLostFallsBack()
{
    auto stick = std::make_unique<VirtualJoystick>("Panel Stick");
    settings().setJoystickEnabled(true);
    manager().joystickChanged();
    InputModePanel panel(*bench->data, Az);
    const Buttons buttons = buttonsOf(panel);
    QTest::mouseClick(buttons.jsVelocity, Qt::LeftButton);
    QVERIFY(buttons.jsVelocity->isChecked());
    // What hand input still sends goes out first.
    bench->data->tasks.waitForDone(10000);
    // The click above already sent a stop; clearing it leaves only the call made by the fallback.
    bench->controller->clearCalls();
    stick.reset();
    // Destroying the stick isn't enough: the manager notices the loss when it polls, which the
    // test does by hand.
    manager().poll();
    QVERIFY(bench->data->tasks.waitForDone(10000));
    QVERIFY(!buttons.jsVelocity->isEnabled());
    QVERIFY(buttons.hwPosition->isChecked());
    QCOMPARE(manager().input(Az), AIM_HandwheelPos);
    const auto calls = bench->controller->calls(VelocityPath);
    QCOMPARE(calls.size(), size_t(1));
    auto* request = dynamic_cast<const Norvex::Motion::MoveVelocityRequest*>(calls[0].requests.at(0).get());
    QVERIFY(request);
    QCOMPARE(request->axis(), Az);
    // The fallback must bring the axis to rest, since the stick that could have done so is gone.
    QCOMPARE(request->velocity(), 0.0);
}

void TestInputModePanel::velocityModePreference()
{
    // Created before handWheelsChanged(), so that the manager finds the wheel when it looks, and
    // held by pointer so that it can be taken away midway.
    auto wheel = std::make_unique<VirtualJoystick>("Azimuth Hand Wheel");
    settings().setHandwheelEnabled(true);
    manager().handWheelsChanged();
    InputModePanel panel(*bench->data, Az);
    const Buttons buttons = buttonsOf(panel);
    QVERIFY(buttons.hwVelocity->isEnabled());
    QTest::mouseClick(buttons.hwVelocity, Qt::LeftButton);
    QCOMPARE(manager().input(Az), AIM_HandwheelVel);
    // Turned off: no longer offered, but the axis stays while its wheel is there.
    settings().setHandwheelVelocityModeEnabled(false);
    QVERIFY(!buttons.hwVelocity->isEnabled());
    QCOMPARE(manager().input(Az), AIM_HandwheelVel);
    // The wheel goes: back to position mode.
    wheel.reset();
    manager().poll();
    // Position mode is chosen although the velocity preference was turned off earlier: that change
    // alone left the axis in velocity mode, and losing the wheel is what ends it.
    QCOMPARE(manager().input(Az), AIM_HandwheelPos);
    QVERIFY(buttons.hwPosition->isChecked());
}

NORVEX_TEST_ENTRY(TestInputModePanel)
{
    // Isolation comes before the QApplication is created. Its result is an error text: when it
    // isn't empty, initTestCase() skips, and with it all tests of the class.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    TestInputModePanel test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inputmodepanel.moc"
