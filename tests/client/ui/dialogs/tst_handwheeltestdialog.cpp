/*
 * Drives HandwheelTestDialog against a served ModelBench, with virtual joysticks as the hand
 * wheels. Readings go from a VirtualJoystick through InputManager::poll() to the needles, while
 * the bench's controller records motion calls, so a test can tell that turning a wheel moves the
 * display and not an axis. One SDL session and one bench serve all the tests; init() therefore
 * switches the wheels on again, waits for pending sends and clears the recorded calls. Axis modes
 * are not reset there, so a test that depends on one sets it itself.
 */
#include "ui/dialogs/HandwheelTestDialog.h"

#include "services/MotionClientService.h"
#include "ui/widgets/Dial.h"
#include "ui/widgets/DialNeedle.h"
#include "ui/windows/ControlWindow.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "VirtualJoystick.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <memory>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Full gRPC method names, under which the controller's recorded calls are looked up.
const std::string HandwheelVelocityPath = "/Zelvorin.Norvex.Motion.GrpcService/MoveVelocity";
const std::string HandwheelPositionPath = "/Zelvorin.Norvex.Motion.GrpcService/MovePosition";

// The raw reading that puts the wheel in the middle of a whole degree.
Sint16 rawFor(int degrees)
{
    // A full turn spans the 65536 values from -32768 up. For 42 degrees this gives 42.5 / 360 *
    // 65536 - 32768, rounded to -25031; the half degree keeps the rounding from slipping into
    // degree 41. degrees must stay within 0 to 359, as 360 would give 32859, beyond Sint16.
    return Sint16(std::lround((degrees + 0.5) / 360.0 * 65536.0 - 32768.0));
}

} // namespace

class TestHandwheelTestDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestHandwheelTestDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void modesSavedAndRestored();
    void needlesFollowTheirOwnWheel();
    void saysWhichWheelIsMissing();
    void openedFromTheToolsMenu();

private:
    // Dereferences bench, so it may be used only after initTestCase() has built it.
    InputManager& manager() { return bench->data->inputManager; }

    // Empty when the process was isolated, otherwise the reason for skipping.
    QString isolationError;
    std::unique_ptr<SdlJoysticks> sdl;
    std::unique_ptr<ModelBench> bench;
};

void TestHandwheelTestDialog::initTestCase()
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

void TestHandwheelTestDialog::cleanupTestCase()
{
    // The bench goes first because its data holds the InputManager, which works on SDL devices.
    // Both resets do nothing when initTestCase() skipped before creating anything.
    bench.reset();
    sdl.reset();
}

void TestHandwheelTestDialog::init()
{
    bench->data->settings.setHandwheelEnabled(true);
    manager().handWheelsChanged();
    // What hand input still sends goes out first.
    bench->data->tasks.waitForDone(10000);
    bench->controller->clearCalls();
}

void TestHandwheelTestDialog::modesSavedAndRestored()
{
    // One axis off and one on: the dialog must turn El off while open and give each axis back its
    // own mode.
    manager().setInput(Az, AIM_InputNone);
    manager().setInput(El, AIM_HandwheelVel);
    // What hand input still sends goes out first.
    bench->data->tasks.waitForDone(10000);
    bench->controller->clearCalls();
    // Made with new and no parent, so the QPointer turning null after the click shows that the
    // dialog deletes itself.
    QPointer<HandwheelTestDialog> dialog = new HandwheelTestDialog(*bench->data, nullptr);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Handwheel Test"));
    QCOMPARE(manager().input(Az), AIM_InputNone);
    QCOMPARE(manager().input(El), AIM_InputNone);
    QVERIFY(dialog->minimumWidth() >= 640 && dialog->minimumHeight() >= 480);
    dialog->show();
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(manager().input(Az), AIM_InputNone);
    QCOMPARE(manager().input(El), AIM_HandwheelVel);
    // El stopped when it left its mode and when it came back; Az, already off, saw nothing.
    QVERIFY(bench->data->tasks.waitForDone(10000));
    const auto calls = bench->controller->calls(HandwheelVelocityPath);
    QCOMPARE(calls.size(), size_t(2));
    for (const auto& call : calls) {
        auto* request = dynamic_cast<const Norvex::Motion::MoveVelocityRequest*>(call.requests.at(0).get());
        QVERIFY(request);
        QCOMPARE(request->axis(), El);
    }
}

void TestHandwheelTestDialog::needlesFollowTheirOwnWheel()
{
    VirtualJoystick azimuth("Azimuth Hand Wheel");
    manager().handWheelsChanged();
    azimuth.setAxis(0, rawFor(42));
    manager().poll();
    // Az gets a live mode before the dialog opens, so the checks for no motion calls below show
    // that the dialog takes the wheel off the axis.
    manager().setInput(Az, AIM_HandwheelPos);
    HandwheelTestDialog dialog(*bench->data, nullptr);
    auto* azDial = dialog.findChild<Dial*>(QStringLiteral("azimuthDial"));
    auto* elDial = dialog.findChild<Dial*>(QStringLiteral("elevationDial"));
    QVERIFY(azDial && elDial);
    QCOMPARE(azDial->label(), QStringLiteral("Azimuth"));
    QCOMPARE(elDial->label(), QStringLiteral("Elevation"));
    QVERIFY(!azDial->hasLimitIndicators());
    // Where the wheel stands when the dialog opens; no wheel starts at 0.
    QCOMPARE(azDial->needle(0)->angle(), 42.0);
    QCOMPARE(elDial->needle(0)->angle(), 0.0);
    QCOMPARE(azDial->needle(0)->color(), QColor(255, 0, 0));

    // What hand input still sends goes out first.

    bench->data->tasks.waitForDone(10000);

    bench->controller->clearCalls();
    azimuth.setAxis(0, rawFor(300));
    manager().poll();
    QCOMPARE(azDial->needle(0)->angle(), 300.0);
    QCOMPARE(elDial->needle(0)->angle(), 0.0);
    dialog.onHandwheelRawChanged(El, 17);
    // AllAxes names no single dial: 99 must leave the needles where they were, at 17 and 300.
    dialog.onHandwheelRawChanged(AllAxes, 99);
    QCOMPARE(elDial->needle(0)->angle(), 17.0);
    QCOMPARE(azDial->needle(0)->angle(), 300.0);
    // The wheel moved nothing while the dialog is open.
    QVERIFY(bench->controller->calls(HandwheelPositionPath).empty());
    QVERIFY(bench->controller->calls(HandwheelVelocityPath).empty());
}

// Without its wheels the test says which are missing, and follows them as they come and go.
void TestHandwheelTestDialog::saysWhichWheelIsMissing()
{
    struct Row
    {
        const char* what;
        bool enabled;
        bool azimuth;
        bool elevation;
        QString notice; // empty: hidden
    };
    // clang-format off
    const Row rows[] = {
        {"none", true, false, false, "No hand wheel is connected."},
        {"azimuth only", true, true, false, "No elevation hand wheel is connected."},
        {"elevation only", true, false, true, "No azimuth hand wheel is connected."},
        {"both", true, true, true, ""},
        {"switched off", false, true, true, "The hand wheels are switched off in the preferences."},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Declared before the dialog, so at the end of each round the dialog is destroyed first.
        std::unique_ptr<VirtualJoystick> azimuth;
        std::unique_ptr<VirtualJoystick> elevation;
        if (row.azimuth)
            azimuth = std::make_unique<VirtualJoystick>("Azimuth Hand Wheel");
        if (row.elevation)
            elevation = std::make_unique<VirtualJoystick>("Elevation Hand Wheel");
        bench->data->settings.setHandwheelEnabled(row.enabled);
        manager().handWheelsChanged();
        manager().poll();
        HandwheelTestDialog dialog(*bench->data, nullptr);
        dialog.show();
        auto* notice = dialog.findChild<QLabel*>(QStringLiteral("deviceNotice"));
        QVERIFY2(notice, row.what);
        QVERIFY2(notice->isVisible() == !row.notice.isEmpty(), row.what);
        QCOMPARE(notice->text(), row.notice);
        // Applies to the rows "none" and "elevation only"; in both the added azimuth wheel makes
        // the old notice untrue, so its text has to change.
        if (row.enabled && !row.azimuth) {
            // A wheel plugged in while the test is open is taken in at the next poll.
            VirtualJoystick plugged("Azimuth Hand Wheel");
            // The comma expression polls before each look, since QTRY_VERIFY2 evaluates it again
            // on a retry; the extra parentheses keep the macro from splitting it into two
            // arguments.
            QTRY_VERIFY2((manager().poll(), manager().hasHandWheels(Az)), row.what);
            QVERIFY2(notice->text() != row.notice, row.what);
        }
    }
    bench->data->settings.setHandwheelEnabled(true);
}

void TestHandwheelTestDialog::openedFromTheToolsMenu()
{
    ControlWindow window(*bench->data, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* action = window.findChild<QAction*>(QStringLiteral("handwheelTest"));
    QVERIFY(action);
    // The dialog is looked up right after trigger(), so the action has to open it without waiting
    // for it to close.
    action->trigger();
    QPointer<HandwheelTestDialog> dialog = window.findChild<HandwheelTestDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    QVERIFY(dialog->isVisible());
    dialog->reject();
    QTRY_VERIFY(dialog.isNull());
}

NORVEX_TEST_ENTRY(TestHandwheelTestDialog)
{
    // The process is isolated before QApplication and the bench exist; a failure is carried as
    // text into the test object, where initTestCase() turns it into a skip.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    TestHandwheelTestDialog test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_handwheeltestdialog.moc"
