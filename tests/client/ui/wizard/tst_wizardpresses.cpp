#include "services/CallOutcome.h"
#include "app/BackgroundCommand.h"
#include "ui/panels/AxisModePanel.h"
#include "ui/settings/AxisMissionPanel.h"
#include "ui/views/MotionTestView.h"
#include "ui/wizard/GpsPage.h"
#include "ui/wizard/WizardPages.h"

#include "ErrorWatch.h"
#include "LoadChecks.h"
#include "LogCapture.h"
#include "TestMain.h"
#include "VirtualJoystick.h"
#include "WizardBench.h"

#include <QLabel>
#include <QScopeGuard>

#include <algorithm>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

Norvex::Location::Location gpsFix(double heading)
{
    Norvex::Location::Location message;
    message.set_deviceconnected(true);
    message.set_posvalid(true);
    message.set_headingvalid(true);
    message.mutable_pos()->set_lat(1.5);
    message.mutable_pos()->set_lon(2.25);
    message.mutable_pos()->set_alt(10);
    message.set_heading(heading);
    return message;
}

// What the controller was asked to do by the motion and location services, in the order it got
// it: reads left out.
QStringList commands(const ControllerDouble& controller)
{
    QStringList lines;
    for (const RecordedCall& call : controller.calls()) {
        for (const std::string& service : {MotionService, LocationService}) {
            if (call.method.rfind(service, 0) != 0)
                continue;
            const std::string method = call.method.substr(service.size());
            if (method.rfind("Get", 0) == 0 || method.rfind("Is", 0) == 0)
                continue;
            for (const auto& request : call.requests) {
                const std::string fields = request->ShortDebugString();
                lines << QString::fromStdString(fields.empty() ? method : method + " " + fields);
            }
        }
    }
    return lines;
}

const QString Standby = QStringLiteral("SetOpMode axis: AllAxes mode: AOM_Standby");
const QString Location = QStringLiteral("SetLocation location { lat: 1.5 lon: 2.25 alt: 10 }");
const QString GpsOffset = QStringLiteral("SetOffset offset: -12.5");

// The later command given while the press's first step is out.
// The later command, each given by its real control but the first.
enum class Later {
    Standby,       // both axes to Standby, from a command road of its own
    GpsApply,      // the GPS page's "Apply GPS to True North"
    Stop,          // the motion test view's Stop Movement
    Joystick,      // the joystick, moving the elevation
    ServoOff,      // the axis-mode panel's servo button
    AcquireEl,     // the axis-mode panel's elevation Acquire
    AzimuthStandby, // the axis-mode panel's azimuth Standby
    MissionOffset, // the axis settings page's offset field, edited and applied
    SunFails,      // the sun page's "Move to the Sun", whose sun read fails
};

struct LaterCase
{
    const char* tag;
    int page;
    const char* button;
    std::string held; // the press's first call, held until the later command was given
    Later later;
    QStringList reached;  // what the controller got, in order
    const char* report;   // a line of the press's report, or none
    const char* overtook; // the first step the log says was overtaken, or none
    int overtaken;        // how many steps were
};

const QString MoveAzimuth = QStringLiteral("MovePosition position: 10");
const QString MoveElevation = QStringLiteral("MovePosition axis: El position: 20");
const QString SunAzimuth = QStringLiteral("MovePosition position: 200");
const QString SunElevation = QStringLiteral("MovePosition axis: El position: 30");

// clang-format off
const std::vector<LaterCase> laterCases = {
    {"Move the Antenna, then Standby", TrueNorthWizard::KnownLocation, "move", MotionService + "MovePosition",
     Later::Standby, {MoveAzimuth, Standby},
     "Elevation - Not sent: overtaken by Both Standby.", "Move the Antenna: the elevation move", 1},
    {"Move to the Sun, then Standby", TrueNorthWizard::FindSun, "moveSun", DesignateService + "GetSunPosition",
     Later::Standby, {Standby}, "Azimuth - Not sent: overtaken by Both Standby.", "Move to the Sun: the azimuth move",
     2},
    // A later press overtakes with the steps it gives only: the offset press's setter went out
    // before the GPS press's, which then stands.
    {"Set True North Offset, then Apply GPS to True North", TrueNorthWizard::KnownLocation, "setOffset",
     MotionService + "GetOffset", Later::GpsApply, {Location, QStringLiteral("SetOffset"), GpsOffset},
     nullptr, nullptr, 0},
    {"Apply GPS to True North, then Standby", TrueNorthWizard::Gps, "apply", LocationService + "SetLocation",
     Later::Standby, {Location, Standby, GpsOffset}, nullptr, nullptr, 0},
    {"Move the Antenna, then Stop Movement", TrueNorthWizard::KnownLocation, "move", MotionService + "MovePosition",
     Later::Stop, {MoveAzimuth, QStringLiteral("MoveVelocity"), QStringLiteral("MoveVelocity axis: El")},
     "Elevation - Not sent: overtaken by Stop Movement.", "Move the Antenna: the elevation move", 1},
    {"Move to the Sun, then the joystick moves the elevation", TrueNorthWizard::FindSun, "moveSun",
     DesignateService + "GetSunPosition", Later::Joystick,
     {QStringLiteral("MoveVelocity axis: El velocity: 10"), SunAzimuth},
     "Elevation - Not sent: overtaken by the hand input.", "Move to the Sun: the elevation move", 1},
    {"Move the Antenna, then Servo Off", TrueNorthWizard::KnownLocation, "move", MotionService + "MovePosition",
     Later::ServoOff, {MoveAzimuth, QStringLiteral("EnableServoPower")},
     "Elevation - Not sent: overtaken by Servo Off.", "Move the Antenna: the elevation move", 1},
    {"Move the Antenna, then Acquire of the elevation", TrueNorthWizard::KnownLocation, "move",
     MotionService + "MovePosition", Later::AcquireEl,
     {MoveAzimuth, QStringLiteral("SetAutoAcquire axis: El enable: true")},
     "Elevation - Not sent: overtaken by Elevation Acquire On.", "Move the Antenna: the elevation move", 1},
    {"Move the Antenna, then Standby of the azimuth", TrueNorthWizard::KnownLocation, "move",
     MotionService + "MovePosition", Later::AzimuthStandby,
     {MoveAzimuth, QStringLiteral("SetOpMode mode: AOM_Standby"), MoveElevation}, nullptr, nullptr, 0},
    {"Set True North Offset, then the axis page's offset", TrueNorthWizard::KnownLocation, "setOffset",
     MotionService + "GetOffset", Later::MissionOffset, {QStringLiteral("SetOffset offset: 7.5")},
     "Set Azimuth Offset - Not sent: overtaken by Apply.", "Set True North Offset: the azimuth offset", 1},
    // Its sun read failed: the later press gave no move, and the earlier one's moves stand.
    {"Move the Antenna, then Move to the Sun whose sun read fails", TrueNorthWizard::KnownLocation, "move",
     MotionService + "MovePosition", Later::SunFails, {MoveAzimuth, MoveElevation}, nullptr, nullptr, 0},
};
// clang-format on

} // namespace

class TestWizardPresses : public QObject
{
    Q_OBJECT

public:
    explicit TestWizardPresses(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase()
    {
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
        sdl = std::make_unique<SdlJoysticks>();
    }
    void cleanupTestCase() { sdl.reset(); }
    void init()
    {
        bench = std::make_unique<WizardBench>();
        QVERIFY(bench->start());
        bench->setSun(200.0, 30.0);
        bench->data().locationModel.onLocation(gpsFix(12.5));
        LogCapture::install();
        LogCapture::clear();
    }
    void cleanup()
    {
        LogCapture::uninstall();
        bench.reset();
    }

    void laterCommandStands_data()
    {
        QTest::addColumn<int>("row");
        for (int row = 0; row < int(laterCases.size()); ++row)
            QTest::addRow("%s", laterCases[size_t(row)].tag) << row;
    }

    // A press is one intent, and the operator's last command stands: given while the press's
    // first step is out, a later command goes out after that step only, and a step still to go
    // that would change what it changed is not sent; the report and the log say by what. Steps it
    // does not touch still go out, in order.
    void laterCommandStands()
    {
        QFETCH(int, row);
        const LaterCase& entry = laterCases[size_t(row)];
        TrueNorthWizard wizard(bench->data());
        QWizardPage* page = wizard.page(entry.page);
        if (auto* azimuth = child<QDoubleSpinBox>(page, QStringLiteral("positionAz")))
            azimuth->setValue(10.0);
        if (auto* elevation = child<QDoubleSpinBox>(page, QStringLiteral("positionEl")))
            elevation->setValue(20.0);
        CallScript late;
        late.held = true;
        late.times = 1;
        if (entry.held == DesignateService + "GetSunPosition") {
            auto sun = std::make_shared<CoordHcs>();
            sun->set_az(200.0);
            sun->set_el(30.0);
            late.reply = sun;
        }
        // The joystick moves an axis in Manual only; its mode's own stop goes before the press.
        std::unique_ptr<VirtualJoystick> stick;
        if (entry.later == Later::Joystick) {
            QVERIFY(sdl && sdl->ready);
            stick = std::make_unique<VirtualJoystick>("Wizard Stick");
            QVERIFY(stick->attached());
            Norvex::Motion::SetOpModeRequest manual;
            manual.set_axis(AllAxes);
            manual.set_mode(AOM_Manual);
            QVERIFY(bench->controller().commandAntenna(manual));
            QTRY_VERIFY_WITH_TIMEOUT(bench->data().statusModel.status().axis(1).modeactive() == AOM_Manual, 10000);
            bench->data().settings.setJoystickName(QStringLiteral("Wizard Stick"));
            bench->data().settings.setJoystickEnabled(true);
            // Unfiltered, one deflection is one velocity.
            bench->data().settings.setJoystickFilterEnabled(El, false);
            bench->data().inputManager.joystickChanged();
            QVERIFY(bench->data().inputManager.hasJoystick());
            bench->data().inputManager.setInput(El, AIM_JoystickVel);
            QVERIFY(bench->bench->settle());
        }
        // The later command's own control, built before the press so that its first reads are done.
        std::unique_ptr<QWidget> control;
        if (entry.later == Later::Stop)
            control = std::make_unique<MotionTestView>(bench->data());
        else if (entry.later == Later::ServoOff || entry.later == Later::AcquireEl
                 || entry.later == Later::AzimuthStandby)
            control = std::make_unique<AxisModePanel>(bench->data());
        else if (entry.later == Later::MissionOffset)
            control = std::make_unique<AxisMissionPanel>(bench->data(), 0);
        if (control) {
            control->show();
            QVERIFY(loadsSettled(control.get()));
        }
        // The held call's script and the failed read's stand in for the sun the bench gave.
        bench->controller().clearScripts();
        if (entry.later == Later::SunFails) {
            CallScript refused;
            refused.error = grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "The sun is not up");
            refused.times = 1;
            bench->controller().script(DesignateService + "GetSunPosition", refused);
        }
        bench->controller().script(entry.held, late);
        bench->setSun(200.0, 30.0);
        QVERIFY(bench->bench->settle());
        bench->controller().clearCalls();
        ErrorWatch errors;

        // The offset rule needs a commanded azimuth.
        Norvex::Status::Status status;
        status.set_time(1'700'000'000'000);
        for (int axis = 0; axis < 2; ++axis)
            status.add_axis()->set_axis(Axis(axis));
        if (entry.later != Later::Joystick)
            bench->data().statusModel.onStatus(status);
        auto* button = child<QAbstractButton>(page, QString::fromLatin1(entry.button));
        QVERIFY(button && button->isEnabled());
        button->click();
        QVERIFY2(bench->controller().waitForCalls(entry.held, 1, ModelBench::Timeout),
                 qPrintable(errors.every.join(QLatin1Char('\n'))));
        bool laterLanded = true;
        QObject elsewhere;
        const auto click = [&control](const char* name) {
            auto* found = child<QAbstractButton>(control.get(), QString::fromLatin1(name));
            QVERIFY2(found, name);
            // The antenna's next status gives the modes back that the test's own status left out.
            QTRY_VERIFY_WITH_TIMEOUT(found->isEnabled(), 10000);
            found->click();
        };
        switch (entry.later) {
        case Later::Standby:
            laterLanded = false;
            BackgroundCommands::of(bench->data(), &elsewhere)
                .send(
                    service<MotionClientService>(bench->data()),
                    [](MotionClientService& motion) { return motion.setOpMode(AllAxes, AOM_Standby); },
                    [&laterLanded](const Core::Status&) { laterLanded = true; },
                    {QStringLiteral("Both Standby"), nullptr, {}});
            break;
        case Later::GpsApply: {
            auto* apply = child<QAbstractButton>(wizard.page(TrueNorthWizard::Gps), QStringLiteral("apply"));
            QVERIFY(apply && apply->isEnabled());
            apply->click();
            break;
        }
        case Later::SunFails: {
            auto* sun = child<QAbstractButton>(wizard.page(TrueNorthWizard::FindSun), QStringLiteral("moveSun"));
            QVERIFY(sun && sun->isEnabled());
            sun->click();
            break;
        }
        case Later::Stop: click("stopMovement"); break;
        case Later::ServoOff: click("servo"); break;
        case Later::AcquireEl: click("acquire1"); break;
        case Later::AzimuthStandby: click("mode1Axis0"); break;
        case Later::MissionOffset: {
            auto* offset = child<QDoubleSpinBox>(control.get(), QStringLiteral("offset"));
            QVERIFY(offset);
            offset->setValue(7.5);
            emit offset->editingFinished();
            click("applyButton");
            break;
        }
        case Later::Joystick:
            stick->setAxis(1, 32767);
            bench->data().inputManager.poll();
            // The hand input does not wait for the command line: its move is out at once.
            QVERIFY(bench->controller().waitForCalls(MotionService + "MoveVelocity", 1, ModelBench::Timeout));
            break;
        }
        // The later command is given (queued behind the held call, or out): the press goes on.
        QVERIFY(releaseHeldCall(bench->controller(), entry.held));
        QTRY_VERIFY_WITH_TIMEOUT(laterLanded && button->isEnabled(), 30000);
        QVERIFY(bench->bench->settle());
        const QStringList reached = commands(bench->controller());
        QVERIFY2(reached == entry.reached, qPrintable(reached.join(QStringLiteral(" | "))));
        if (entry.report) {
            QTRY_VERIFY_WITH_TIMEOUT(errors.seen.shown >= 1, 10000);
            QVERIFY2(errors.every.join(QLatin1Char('\n')).contains(QString::fromLatin1(entry.report)),
                     qPrintable(errors.every.join(QLatin1Char('\n'))));
            // The operator's later command stands: nothing failed.
            QCOMPARE(errors.seen.message, CallOutcome::overtakenHeading());
        }
        const QStringList overtaken = LogCapture::all().filter(QStringLiteral("overtaken"));
        QVERIFY2(overtaken.size() == entry.overtaken
                     && (!entry.overtook || overtaken.front().endsWith(QString::fromLatin1(entry.overtook))),
                 qPrintable(overtaken.join(QLatin1Char('\n'))));
    }

    // A page read given while a press's step is still to go that changes what it reads is read
    // again once that step went: Next to the Finish page at once after "Apply GPS to True North"
    // shows the offset the press set, not the one it replaced.
    void finishPageShowsTheOffsetThePressSet()
    {
        bench->setOffset(3.0);
        TrueNorthWizard wizard(bench->data());
        CallScript held;
        held.held = true;
        held.times = 1;
        bench->controller().script(LocationService + "SetLocation", held);
        bench->controller().clearCalls();
        auto* apply = child<QAbstractButton>(wizard.page(TrueNorthWizard::Gps), QStringLiteral("apply"));
        QVERIFY(apply && apply->isEnabled());
        apply->click();
        QVERIFY(bench->controller().waitForCalls(LocationService + "SetLocation", 1, ModelBench::Timeout));
        FinishPage finish(bench->data());
        finish.initializePage();
        // Its read is answered while the press still holds the old offset.
        QVERIFY(bench->controller().waitForCalls(MotionService + "GetOffset", 1, ModelBench::Timeout));
        QVERIFY(releaseHeldCall(bench->controller(), LocationService + "SetLocation"));
        QTRY_VERIFY_WITH_TIMEOUT(apply->isEnabled(), 30000);
        QVERIFY(bench->bench->settle());
        auto* offset = child<QLabel>(&finish, QStringLiteral("offset"));
        QVERIFY(offset);
        QTRY_VERIFY2_WITH_TIMEOUT(offset->text().contains(QStringLiteral("-12.500")), qPrintable(offset->text()), 10000);
        // The last read went after the setter.
        std::vector<std::string> order;
        for (const RecordedCall& call : bench->controller().calls())
            if (call.method == MotionService + "GetOffset" || call.method == MotionService + "SetOffset")
                order.push_back(call.method.substr(MotionService.size()));
        QVERIFY(!order.empty() && order.back() == "GetOffset");
        QVERIFY(std::find(order.begin(), order.end(), "SetOffset") != order.end());
    }

    void pressOutlivesItsPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("button");
        QTest::addColumn<std::string>("held");
        QTest::addColumn<QStringList>("reached");
        QTest::addColumn<QString>("name");
        QTest::newRow("Move the Antenna") << int(TrueNorthWizard::KnownLocation) << QStringLiteral("move")
                                          << MotionService + "MovePosition"
                                          << QStringList{QStringLiteral("MovePosition position: 10"),
                                                         QStringLiteral("MovePosition axis: El position: 20")}
                                          << QStringLiteral("Move the Antenna");
        QTest::newRow("Apply GPS to True North, then Finish")
            << int(TrueNorthWizard::Gps) << QStringLiteral("apply") << LocationService + "SetLocation"
            << QStringList{Location, GpsOffset} << QStringLiteral("Apply GPS to True North");
    }

    // The wizard goes (closed, Finish) while a press's first step is out: the rest still goes
    // out, nothing lands on what went, and the log says what became of the press.
    void pressOutlivesItsPage()
    {
        QFETCH(int, page);
        QFETCH(QString, button);
        QFETCH(std::string, held);
        QFETCH(QStringList, reached);
        QFETCH(QString, name);
        auto* wizard = new TrueNorthWizard(bench->data());
        const QPointer<TrueNorthWizard> alive(wizard);
        if (auto* azimuth = child<QDoubleSpinBox>(wizard->page(page), QStringLiteral("positionAz")))
            azimuth->setValue(10.0);
        if (auto* elevation = child<QDoubleSpinBox>(wizard->page(page), QStringLiteral("positionEl")))
            elevation->setValue(20.0);
        CallScript late;
        late.held = true;
        late.times = 1;
        bench->controller().script(held, late);
        bench->controller().clearCalls();
        ErrorWatch errors;
        child<QAbstractButton>(wizard->page(page), button)->click();
        QVERIFY(bench->controller().waitForCalls(held, 1, ModelBench::Timeout));
        delete wizard;
        QVERIFY(releaseHeldCall(bench->controller(), held));
        QTRY_COMPARE_WITH_TIMEOUT(commands(bench->controller()), reached, 30000);
        QVERIFY(bench->bench->settle());
        QCOMPARE(errors.seen.shown, 0);
        const QStringList said = LogCapture::all().filter(name);
        QVERIFY2(said.size() == 1 && said.front().contains(QStringLiteral("Answered:"))
                     && !said.front().contains(QStringLiteral("Not sent")),
                 qPrintable(said.join(QLatin1Char('\n'))));
    }

private:
    QString isolationError;
    std::unique_ptr<SdlJoysticks> sdl;
    std::unique_ptr<WizardBench> bench;
};

NORVEX_ISOLATED_TEST_MAIN(TestWizardPresses)

#include "tst_wizardpresses.moc"
