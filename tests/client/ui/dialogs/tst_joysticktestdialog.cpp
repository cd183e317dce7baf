/*
 * Drives JoystickTestDialog with a virtual stick and a served bench. InputManager::poll() carries
 * the stick's raw axis values to the JoystickWidget, the deadzone comes from the settings, and the
 * controller's recorded calls show whether an axis was told to move. SDL and the bench are shared
 * by all tests, so init() puts the joystick's name, enabled flag and deadzone back and empties the
 * call record. A test plugs in its stick after that, which is why it calls joystickChanged()
 * again.
 */
#include "ui/dialogs/JoystickTestDialog.h"

#include "services/MotionClientService.h"
#include "ui/widgets/JoystickWidget.h"
#include "ui/windows/ControlWindow.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "VirtualJoystick.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QApplication>
#include <QTest>

#include <memory>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string JoystickVelocityPath = "/Zelvorin.Norvex.Motion.GrpcService/MoveVelocity";

} // namespace

class TestJoystickTestDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestJoystickTestDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void modesSavedAndRestored();
    void widgetFollowsTheStickAndDeadzone();
    void disabledJoystickStaysCentred();
    void saysWhenNoJoystickIsThere();
    void openedFromTheToolsMenu();

private:
    // Both accessors dereference bench, which exists only from initTestCase() to
    // cleanupTestCase().
    InputManager& manager() { return bench->data->inputManager; }
    AppSettings& settings() { return bench->data->settings; }

    QString isolationError;
    std::unique_ptr<SdlJoysticks> sdl;
    std::unique_ptr<ModelBench> bench;
};

void TestJoystickTestDialog::initTestCase()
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

void TestJoystickTestDialog::cleanupTestCase()
{
    // The InputManager inside the bench has to be gone before the SDL session it works on.
    bench.reset();
    sdl.reset();
}

void TestJoystickTestDialog::init()
{
    // The virtual sticks in the tests carry this same name, so they are the joystick the settings
    // ask for.
    settings().setJoystickName(QStringLiteral("Dialog Stick"));
    settings().setJoystickEnabled(true);
    settings().setJoystickDeadzone(5.0);
    manager().joystickChanged();
    // What hand input still sends goes out first.
    bench->data->tasks.waitForDone(10000);
    bench->controller->clearCalls();
}

void TestJoystickTestDialog::modesSavedAndRestored()
{
    // A hand wheel mode: the joystick test has to save and restore whatever input an axis had, not
    // just the joystick modes.
    manager().setInput(Az, AIM_HandwheelVel);
    manager().setInput(El, AIM_InputNone);
    // What hand input still sends goes out first.
    bench->data->tasks.waitForDone(10000);
    bench->controller->clearCalls();
    QPointer<JoystickTestDialog> dialog = new JoystickTestDialog(*bench->data, nullptr);
    QCOMPARE(manager().input(Az), AIM_InputNone);
    QCOMPARE(manager().input(El), AIM_InputNone);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Joystick Test"));
    dialog->show();
    auto* close = dialog->findChild<QPushButton*>(QStringLiteral("closeButton"));
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QCOMPARE(close->property("style").toString(), QStringLiteral("primary"));
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(manager().input(Az), AIM_HandwheelVel);
    QCOMPARE(manager().input(El), AIM_InputNone);
    // A stop when Az left its mode and one when it came back; El, already off, saw nothing.
    QVERIFY(bench->data->tasks.waitForDone(10000));
    const auto calls = bench->controller->calls(JoystickVelocityPath);
    QCOMPARE(calls.size(), size_t(2));
    // Both calls must be stops for Az; a call for El, or one with a speed, would be motion the
    // dialog must not cause.
    for (const auto& call : calls) {
        auto* request = dynamic_cast<const Norvex::Motion::MoveVelocityRequest*>(call.requests.at(0).get());
        QVERIFY(request);
        QCOMPARE(request->axis(), Az);
        QCOMPARE(request->velocity(), 0.0);
    }

    // The close box rejects, and the dialog goes too.
    dialog = new JoystickTestDialog(*bench->data, nullptr);
    dialog->show();
    dialog->reject();
    QTRY_VERIFY(dialog.isNull());
    // Az had its hand wheel mode back from the first round, so rejecting has to restore it just as
    // the close button does.
    QCOMPARE(manager().input(Az), AIM_HandwheelVel);
}

void TestJoystickTestDialog::widgetFollowsTheStickAndDeadzone()
{
    VirtualJoystick stick("Dialog Stick");
    manager().joystickChanged();
    // Az is live before the dialog opens, so the empty call list at the end shows that the dialog
    // keeps the axis still.
    manager().setInput(Az, AIM_JoystickVel);
    JoystickTestDialog dialog(*bench->data, nullptr);
    auto* widget = dialog.findChild<JoystickWidget*>();
    QVERIFY(widget);
    QCOMPARE(widget->deadzoneValue(), 5.0);
    stick.setAxis(0, 32767);
    stick.setAxis(1, -16384);
    manager().poll();
    // The widget gets the raw readings unscaled and with their sign: axis 0 goes to Az, axis 1 to
    // El, and the deadzone of 5 takes nothing off them.
    QCOMPARE(widget->positionValue(Az), 32767.0);
    QCOMPARE(widget->positionValue(El), -16384.0);
    // A changed setting has to reach the open dialog at once, without a poll.
    settings().setJoystickDeadzone(20.0);
    QCOMPARE(widget->deadzoneValue(), 20.0);
    // Nothing moves while the dialog is there.
    // What hand input still sends goes out first.
    bench->data->tasks.waitForDone(10000);
    bench->controller->clearCalls();
    // Full deflection the other way, so a stick still in charge of Az would ask for motion.
    stick.setAxis(0, -32768);
    manager().poll();
    QVERIFY(bench->controller->calls(JoystickVelocityPath).empty());
}

void TestJoystickTestDialog::disabledJoystickStaysCentred()
{
    VirtualJoystick stick("Dialog Stick");
    // The stick is present and moves to 20000, so the centred dot comes from this setting and not
    // from a missing device.
    settings().setJoystickEnabled(false);
    manager().joystickChanged();
    JoystickTestDialog dialog(*bench->data, nullptr);
    auto* widget = dialog.findChild<JoystickWidget*>();
    stick.setAxis(0, 20000);
    manager().poll();
    QCOMPARE(widget->positionValue(Az), 0.0);
    QCOMPARE(widget->dotCentre(), QPoint(0, 0));
}

// Without a joystick the test says so, rather than showing a crosshair that never moves.
void TestJoystickTestDialog::saysWhenNoJoystickIsThere()
{
    struct Row
    {
        const char* what;
        bool enabled;
        bool plugged;
        QString notice; // empty: hidden
    };
    // clang-format off
    const Row rows[] = {
        {"none", true, false, "No joystick is connected."},
        {"plugged in", true, true, ""},
        {"switched off", false, true, "The joystick is switched off in the preferences."},
    };
    // clang-format on
    for (const Row& row : rows) {
        std::unique_ptr<VirtualJoystick> stick;
        if (row.plugged)
            stick = std::make_unique<VirtualJoystick>("Dialog Stick");
        // The last row leaves the joystick disabled; init() enables it again for the next test.
        settings().setJoystickEnabled(row.enabled);
        manager().joystickChanged();
        JoystickTestDialog dialog(*bench->data, nullptr);
        dialog.show();
        auto* notice = dialog.findChild<QLabel*>(QStringLiteral("deviceNotice"));
        QVERIFY2(notice, row.what);
        QVERIFY2(notice->isVisible() == !row.notice.isEmpty(), row.what);
        QCOMPARE(notice->text(), row.notice);
        if (row.plugged) {
            // Unplugged while the test is open: the notice comes back.
            stick->unplug();
            // Each retry polls first, so the unplugging is picked up even when it is reported
            // late.
            if (row.enabled)
                QTRY_COMPARE((manager().poll(), notice->text()), QStringLiteral("No joystick is connected."));
        }
    }
}

void TestJoystickTestDialog::openedFromTheToolsMenu()
{
    ControlWindow window(*bench->data, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* action = window.findChild<QAction*>(QStringLiteral("joystickTest"));
    QVERIFY(action);
    action->trigger();
    // Found as a child of the window straight after trigger(), so the action must open the dialog
    // without waiting for it to close.
    auto* dialog = window.findChild<JoystickTestDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    QVERIFY(dialog->isVisible());
    dialog->reject();
    QPointer<JoystickTestDialog> gone = dialog;
    QTRY_VERIFY(gone.isNull());
}

NORVEX_TEST_ENTRY(TestJoystickTestDialog)
{
    // Taken before the test object is built, which keeps the text so that initTestCase() can skip
    // when it is not empty.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    TestJoystickTestDialog test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_joysticktestdialog.moc"
