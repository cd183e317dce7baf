#include "services/CallOutcome.h"
#include "app/BackgroundCommand.h"
#include "ui/wizard/GpsPage.h"

#include "ErrorWatch.h"
#include "LogCapture.h"
#include "TestMain.h"
#include "WizardBench.h"

#include <QScopeGuard>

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
enum class Later { Standby, GpsApply };

struct LaterCase
{
    const char* tag;
    int page;
    const char* button;
    std::string held; // the press's first call, answered late
    Later later;
    QStringList reached;  // what the controller got, in order
    const char* report;   // a line of the press's report, or none
    const char* overtook; // the first step the log says was overtaken, or none
    int overtaken;        // how many steps were
};

// clang-format off
const std::vector<LaterCase> laterCases = {
    {"Move the Antenna, then Standby", TrueNorthWizard::KnownLocation, "move", MotionService + "MovePosition",
     Later::Standby, {QStringLiteral("MovePosition position: 10"), Standby},
     "Elevation - Not sent: overtaken by Both Standby.", "Move the Antenna: the elevation move", 1},
    {"Move to the Sun, then Standby", TrueNorthWizard::FindSun, "moveSun", DesignateService + "GetSunPosition",
     Later::Standby, {Standby}, "Azimuth - Not sent: overtaken by Both Standby.", "Move to the Sun: the azimuth move",
     2},
    {"Set True North Offset, then the GPS page's offset", TrueNorthWizard::KnownLocation, "setOffset",
     MotionService + "GetOffset", Later::GpsApply, {Location, GpsOffset},
     "Set Azimuth Offset - Not sent: overtaken by Apply GPS to True North.",
     "Set True North Offset: the azimuth offset", 1},
    {"Apply GPS to True North, then Standby", TrueNorthWizard::Gps, "apply", LocationService + "SetLocation",
     Later::Standby, {Location, Standby, GpsOffset}, nullptr, nullptr, 0},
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
    }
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
        late.delay = std::chrono::milliseconds(600);
        late.times = 1;
        if (entry.held == DesignateService + "GetSunPosition") {
            auto sun = std::make_shared<CoordHcs>();
            sun->set_az(200.0);
            sun->set_el(30.0);
            late.reply = sun;
        }
        bench->controller().script(entry.held, late);
        bench->controller().clearCalls();
        ErrorWatch errors;

        // The offset rule needs a commanded azimuth.
        Norvex::Status::Status status;
        status.set_time(1'700'000'000'000);
        for (int axis = 0; axis < 2; ++axis)
            status.add_axis()->set_axis(Axis(axis));
        bench->data().statusModel.onStatus(status);
        auto* button = child<QAbstractButton>(page, QString::fromLatin1(entry.button));
        QVERIFY(button && button->isEnabled());
        button->click();
        QVERIFY2(bench->controller().waitForCalls(entry.held, 1, ModelBench::Timeout),
                 qPrintable(errors.every.join(QLatin1Char('\n'))));
        bool laterLanded = false;
        QObject elsewhere;
        if (entry.later == Later::Standby) {
            BackgroundCommands::of(bench->data(), &elsewhere)
                .send(
                    service<MotionClientService>(bench->data()),
                    [](MotionClientService& motion) { return motion.setOpMode(AllAxes, AOM_Standby); },
                    [&laterLanded](const Core::Status&) { laterLanded = true; },
                    {QStringLiteral("Both Standby"), nullptr, {}, CommandKeys::axis(AllAxes)});
        } else {
            auto* apply = child<QAbstractButton>(wizard.page(TrueNorthWizard::Gps), QStringLiteral("apply"));
            QVERIFY(apply && apply->isEnabled());
            apply->click();
            laterLanded = true;
        }
        QTRY_VERIFY_WITH_TIMEOUT(laterLanded && button->isEnabled(), 30000);
        QVERIFY(bench->bench->settle());
        QCOMPARE(commands(bench->controller()), entry.reached);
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
        late.delay = std::chrono::milliseconds(600);
        late.times = 1;
        bench->controller().script(held, late);
        bench->controller().clearCalls();
        ErrorWatch errors;
        child<QAbstractButton>(wizard->page(page), button)->click();
        QVERIFY(bench->controller().waitForCalls(held, 1, ModelBench::Timeout));
        delete wizard;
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
    std::unique_ptr<WizardBench> bench;
};

NORVEX_ISOLATED_TEST_MAIN(TestWizardPresses)

#include "tst_wizardpresses.moc"
