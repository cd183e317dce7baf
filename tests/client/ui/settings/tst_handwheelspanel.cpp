/*
 * Checks the hand-wheel settings page together with the input manager it acts on, using virtual
 * SDL devices. One test takes ten number fields from the settings to the page and back; the others
 * watch what Apply does to open wheels, once while they are being turned and once while other
 * panels are showing their state. SDL, the served bench and its login are set up once, so settings
 * and input state carry over between tests, and a test first sets the ones it depends on.
 */
#include "ui/settings/HandwheelsPanel.h"

#include "services/MotionClientService.h"
#include "ui/panels/InputModePanel.h"
#include "ui/widgets/SwitchButton.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "VirtualJoystick.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QApplication>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Turns a hang into a failure: a lock taken twice on one thread never returns, and nothing on
// that thread could report it.
class HandwheelsWatchdog
{
public:
    // Waiting starts as soon as the object is built. "what" is kept as a bare pointer, so the text
    // must outlive the object; the tests pass string literals.
    HandwheelsWatchdog(std::chrono::seconds limit, const char* what)
        : thread([this, limit, what] {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate covers a flag set before the wait began as well as spurious wake-ups.
            // If the limit passes with the flag still unset, qFatal() ends the whole process with
            // the message.
            if (!done.wait_for(lock, limit, [this] { return finished; }))
                qFatal("%s", what);
        })
    {
    }
    ~HandwheelsWatchdog()
    {
        {
            // Setting the flag under the mutex keeps it from slipping between the waiter's check
            // and its sleep. The wake-up would then be lost and join() would last until the limit.
            const std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        done.notify_one();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // Must stay the last member: members are built in order of declaration, and the lambda uses
    // the mutex, the condition and the flag as soon as the thread runs.
    std::thread thread;
};

} // namespace

class TestHandwheelsPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestHandwheelsPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rowsLoadAndApply();
    void disablingStopsTheWheelsAtOnce();
    void applyWhileModePanelsShow();

private:
    QString isolationError;
    std::unique_ptr<SdlJoysticks> sdl;
    std::unique_ptr<ModelBench> bench;
};

void TestHandwheelsPanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    sdl = std::make_unique<SdlJoysticks>();
    QVERIFY2(sdl->ready, SDL_GetError());
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<MotionClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
}

void TestHandwheelsPanel::cleanupTestCase()
{
    // The bench owns the input manager, so it goes before the SDL support it was built on.
    bench.reset();
    sdl.reset();
}

void TestHandwheelsPanel::rowsLoadAndApply()
{
    using Getter = double (AppSettings::*)(Axis) const;
    using Setter = void (AppSettings::*)(Axis, double);
    // Pointers to the getter and setter let one loop drive all rows. Az and El rows share the pair
    // and differ in the axis they pass.
    struct Row
    {
        const char* name;
        const char* caption;
        Axis axis;
        double maximum;
        Getter get;
        Setter set;
    };
    const Row rows[] = {
        {"azDegreesPerTurn", "Az Degrees per turn", Az, 360, &AppSettings::handwheelDpt, &AppSettings::setHandwheelDpt},
        {"elDegreesPerTurn", "El Degrees per turn", El, 360, &AppSettings::handwheelDpt, &AppSettings::setHandwheelDpt},
        {"azAcceleration", "Az Acceleration", Az, 50, &AppSettings::handwheelAccel, &AppSettings::setHandwheelAccel},
        {"elAcceleration", "El Acceleration", El, 50, &AppSettings::handwheelAccel, &AppSettings::setHandwheelAccel},
        {"azDeceleration", "Az Deceleration", Az, 50, &AppSettings::handwheelDecel, &AppSettings::setHandwheelDecel},
        {"elDeceleration", "El Deceleration", El, 50, &AppSettings::handwheelDecel, &AppSettings::setHandwheelDecel},
        {"azVelocityPerTurn", "Az Velocity per turn", Az, 360, &AppSettings::handwheelVpt,
         &AppSettings::setHandwheelVpt},
        {"elVelocityPerTurn", "El Velocity per turn", El, 360, &AppSettings::handwheelVpt,
         &AppSettings::setHandwheelVpt},
        {"azMaxVelocity", "Az Max Velocity", Az, 50, &AppSettings::handwheelMaxVelocity,
         &AppSettings::setHandwheelMaxVelocity},
        {"elMaxVelocity", "El Max Velocity", El, 50, &AppSettings::handwheelMaxVelocity,
         &AppSettings::setHandwheelMaxVelocity},
    };
    AppSettings& prefs = bench->data->settings;
    HandwheelsPanel panel(*bench->data);
    int index = 0;
    // Stores 1000 to 1009, above both limits in use (360 and 50). This happens after the panel is
    // built and before it is shown, so values read in the constructor alone would fail the check
    // below.
    for (const Row& row : rows)
        (prefs.*row.set)(row.axis, 1000.0 + index++);
    panel.show();
    index = 0;
    for (const Row& row : rows) {
        auto* box = panel.findChild<QDoubleSpinBox*>(QString::fromLatin1(row.name));
        QVERIFY2(box, row.name);
        QCOMPARE(box->maximum(), row.maximum);
        QCOMPARE(box->minimum(), 0.0);
        // Shown at the field's maximum, and edited to a value of its own.
        QCOMPARE(box->value(), row.maximum);
        // Gives 1.5 to 10.5, a different value per row and all below the smaller limit of 50, so
        // two boxes wired to the same setting or axis show up as a mismatch.
        box->setValue(1.5 + index++);
    }
    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("applyButton")), Qt::LeftButton);
    index = 0;
    for (const Row& row : rows)
        QCOMPARE((prefs.*row.get)(row.axis), 1.5 + index++);
    // Saved: a new start reads the same.
    AppSettings next;
    // The last row has index 9, hence 1.5 + 9 = 10.5; the first has index 0 and gives 1.5.
    QCOMPARE(next.handwheelMaxVelocity(El), 10.5);
    QCOMPARE(next.handwheelDpt(Az), 1.5);
}

void TestHandwheelsPanel::disablingStopsTheWheelsAtOnce()
{
    AppSettings& prefs = bench->data->settings;
    InputManager& input = bench->data->inputManager;
    prefs.setHandwheelEnabled(true);
    VirtualJoystick wheel("Azimuth Hand Wheel");
    // Called once the setting and the device are both in place. Without an open wheel here, the
    // silence checked at the end would prove nothing.
    input.handWheelsChanged();
    QVERIFY(input.hasHandWheels(Az));
    input.setInput(Az, AIM_HandwheelPos);

    HandwheelsPanel panel(*bench->data);
    panel.show();
    auto* enable = panel.findChild<SwitchButton*>(QStringLiteral("enable"));
    QVERIFY(enable && enable->isChecked());
    enable->setChecked(false);
    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("applyButton")), Qt::LeftButton);
    QVERIFY(!input.hasHandWheels(Az));

    // Leaves on record just the moves sent after the wheels were switched off.
    bench->controller->clearCalls();
    for (int step = 0; step < 10; ++step) {
        // Turns the axis from 0 to 18000, inside the Sint16 range, with a poll after each step, so
        // a wheel still being read would have movement to report.
        wheel.setAxis(0, Sint16(step * 2000));
        input.poll();
    }
    QVERIFY(bench->controller->calls("/Zelvorin.Norvex.Motion.GrpcService/MovePosition").empty());
    QVERIFY(bench->controller->calls("/Zelvorin.Norvex.Motion.GrpcService/MoveVelocity").empty());
}

// The standard view's input mode panels ask for the wheels while the Apply closes them.
void TestHandwheelsPanel::applyWhileModePanelsShow()
{
    AppSettings& prefs = bench->data->settings;
    InputManager& input = bench->data->inputManager;
    prefs.setHandwheelEnabled(true);
    prefs.setHandwheelVelocityModeEnabled(true);
    VirtualJoystick azimuth("Azimuth Hand Wheel");
    VirtualJoystick elevation("Elevation Hand Wheel");
    input.handWheelsChanged();
    QVERIFY(input.hasHandWheels(Az) && input.hasHandWheels(El));

    InputModePanel azimuthPanel(*bench->data, Az);
    InputModePanel elevationPanel(*bench->data, El);
    azimuthPanel.show();
    elevationPanel.show();
    auto* azimuthVelocity = azimuthPanel.findChild<QPushButton*>(QStringLiteral("hwVelocityButton"));
    QVERIFY(azimuthVelocity && azimuthVelocity->isEnabled());

    HandwheelsPanel panel(*bench->data);
    panel.show();
    {
        // The inner scope ends right after the click, so the watchdog times the Apply alone and
        // has been joined before the checks.
        const HandwheelsWatchdog watchdog(std::chrono::seconds(20), "the hand-wheel Apply never returned");
        QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("applyButton")), Qt::LeftButton);
    }
    // The wheels were opened anew, and the panels still offer them.
    QVERIFY(input.hasHandWheels(Az) && input.hasHandWheels(El));
    QVERIFY(azimuthVelocity->isEnabled());
    QVERIFY(elevationPanel.findChild<QPushButton*>(QStringLiteral("hwVelocityButton"))->isEnabled());

    // Switched off: both panels hear of it, and nothing is left to lock.
    {
        const HandwheelsWatchdog watchdog(std::chrono::seconds(20), "the hand-wheel Apply never returned");
        // Changed in the settings directly, not through the page, so the mode panels have to learn
        // of it by way of the input manager.
        prefs.setHandwheelEnabled(false);
        input.handWheelsChanged();
    }
    QVERIFY(!input.hasHandWheels(Az));
    QVERIFY(!azimuthVelocity->isEnabled());
}

NORVEX_TEST_ENTRY(TestHandwheelsPanel)
{
    // Runs before QApplication exists, and so before Qt starts anything of its own. The text it
    // returns decides in initTestCase() whether the tests are skipped.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    TestHandwheelsPanel test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_handwheelspanel.moc"
