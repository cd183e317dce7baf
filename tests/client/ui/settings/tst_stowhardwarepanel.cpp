/*
 * Checks the page that shows the antenna's positions and stores the current one as the stow
 * position. Readings reach it through the double's status stream, through a status handed straight
 * to statusModel, or by calling the page's change methods. The boxes show a rounded and clamped
 * copy, while the button sends the raw encoder values held by the model. The tests show the page
 * and wait for loadsSettled() before they feed readings or press the button.
 */
#include "ui/settings/StowHardwarePanel.h"

#include "PressGate.h"
#include "SettingsBench.h"
#include "TestMain.h"

#include <cmath>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string StowStatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
// otherAxesChangeNothing() compares values in this order, so its expected list has to follow a
// change here.
const QStringList StowBoxes = {"displayedAzimuth", "displayedElevation", "encoderAzimuth",
                               "encoderElevation", "stowAzimuth",        "stowElevation"};

} // namespace

class TestStowHardwarePanel : public QObject
{
    Q_OBJECT

public:
    explicit TestStowHardwarePanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gate_data();
    void gate();
    void followsTheAntenna();
    void otherAxesChangeNothing();
    void setSendsTheStatusEncoders();
    void setWithoutStatusSendsNothing();
    void setGatedAtTheAnswer_data();
    void setGatedAtTheAnswer();

private:
    QString isolationError;
    // Made anew for each test, so a status fed to the model in one does not reach the next.
    // setWithoutStatusSendsNothing() depends on that.
    std::unique_ptr<ModelBench> bench;
};

void TestStowHardwarePanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestStowHardwarePanel::init()
{
    bench = settingsBench();
}

void TestStowHardwarePanel::cleanup()
{
    bench.reset();
}

// Stricter than the status settings page: operator and admin are refused here too.
void TestStowHardwarePanel::gate_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("invalid") << "invalid" << false;
    QTest::newRow("view") << "viewer" << false;
    QTest::newRow("operate") << "operator" << false;
    QTest::newRow("admin") << "admin" << false;
    QTest::newRow("factory") << "factory" << true;
    QTest::newRow("role 7") << "odd" << false;
}

// The boxes are read-only for everyone; only factory users get the button.
void TestStowHardwarePanel::gate()
{
    QFETCH(QString, user);
    QFETCH(bool, allowed);

    QVERIFY(bench->connectAndLogin(user));
    // Set through the client service and not through the page, and expected to succeed for each
    // role. That gives the page a known position to read even where the button is missing.
    QCOMPARE(service<MotionClientService>(*bench->data)->setStowPosition(12.5, 88), 0);
    StowHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    // The button is absent for the others, not merely disabled, and the notice takes its place:
    // exactly one of the two exists.
    QCOMPARE(child(&page, "setStowButton") != nullptr, allowed);
    QCOMPARE(child(&page, "notice") != nullptr, !allowed);
    for (const QString& name : StowBoxes)
        QVERIFY(child<QDoubleSpinBox>(&page, name)->isReadOnly());
    QCOMPARE(valuesOf(&page, {"stowAzimuth", "stowElevation"}), QStringList({"12.5", "88"}));
}

void TestStowHardwarePanel::followsTheAntenna()
{
    QVERIFY(bench->connectAndLogin("factory"));
    QVERIFY(bench->startStreams(StowStatusStream));
    StowHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    bench->controller->runAntenna(100);
    // The box starts at 0, so another value proves that a status has come all the way through the
    // stream and the model.
    QTRY_VERIFY(child<QDoubleSpinBox>(&page, "encoderElevation")->value() != 0);
    // Stopped and then given 50 ms for a status still on its way, so that the model and the boxes
    // are compared on the same last reading.
    bench->controller->stopAntenna();
    QTest::qWait(50);
    const auto& status = bench->data->statusModel.status();
    // The boxes keep three decimals: 12.34567 becomes 12345.67, rounds to 12346 and shows as
    // 12.346. Checking the encoder on axis 0 and the actual position on axis 1 covers both axes
    // and both sources with two comparisons.
    QCOMPARE(child<QDoubleSpinBox>(&page, "encoderAzimuth")->value(),
             std::round(status.axis(0).positionencoder() * 1000) / 1000);
    QCOMPARE(child<QDoubleSpinBox>(&page, "displayedElevation")->value(),
             std::round(status.axis(1).positionactual() * 1000) / 1000);
}

void TestStowHardwarePanel::otherAxesChangeNothing()
{
    QVERIFY(bench->connectAndLogin("factory"));
    StowHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    // Axis 2 is neither azimuth nor elevation, so its 50 must not turn up in any box.
    page.onPositionActualChanged(Axis(2), 50);
    page.onPositionEncoderChanged(Axis(2), 50);
    // Beyond the range of the box: 720.5 is shown as 720, and only the third value in the list
    // below changes.
    page.onPositionEncoderChanged(Az, 720.5);
    QCOMPARE(valuesOf(&page, StowBoxes), QStringList({"0", "0", "720", "0", "0", "0"}));
}

// The controller's own raw reading goes, not the box's rounded and clamped copy.
void TestStowHardwarePanel::setSendsTheStatusEncoders()
{
    QVERIFY(bench->connectAndLogin("factory"));
    StowHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    Norvex::Status::Status status;
    status.set_time(1000);
    // Axes are told apart by the order they are added, azimuth first. The value is above the box's
    // limit of 720 and has four decimals, so sending the box's copy would give a different figure.
    status.add_axis()->set_positionencoder(750.1234);
    status.add_axis()->set_positionencoder(45.5);
    // Handed to the model directly, so no stream has to run and the reading is exact.
    bench->data->statusModel.onStatus(status);
    QCOMPARE(child<QDoubleSpinBox>(&page, "encoderAzimuth")->value(), 720.0);
    bench->controller->clearCalls();
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "setStowButton"));
    QVERIFY(!seen.shown);
    QCOMPARE(requests(*bench, "Motion", "Set"), QStringList({"SetStowPosition {az: 750.1234 el: 45.5}"}));
}

void TestStowHardwarePanel::setWithoutStatusSendsNothing()
{
    QVERIFY(bench->connectAndLogin("factory"));
    StowHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    bench->controller->clearCalls();
    // No status was fed. The boxes show 0 then, just as for a real reading of 0, so the page has
    // to tell the two apart by asking whether a position was received.
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "setStowButton"));
    QVERIFY(seen.shown);
    QCOMPARE(seen.message, QStringLiteral("Failed to set stow position. The following errors occurred: <br>"));
    QVERIFY2(seen.errors.contains(QStringLiteral("no position has been received")), qPrintable(seen.errors));
    QCOMPARE(requests(*bench, "Motion", "Set"), QStringList());
}

// enabledAfter follows the role in meanwhile and not the result of the call: both factory rows end
// enabled, though one is refused.
void TestStowHardwarePanel::setGatedAtTheAnswer_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("enabledAfter");

    QTest::newRow("factory again") << "factory" << false << true;
    QTest::newRow("factory again, refused") << "factory" << true << true;
    QTest::newRow("admin now") << "admin" << false << false;
    QTest::newRow("viewer now, refused") << "viewer" << true << false;
}

// Set as Stow Position comes back as the role logged in when its answer lands allows, not as it
// was at the press.
void TestStowHardwarePanel::setGatedAtTheAnswer()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, refused);
    QFETCH(bool, enabledAfter);

    QVERIFY(bench->connectAndLogin("factory"));
    StowHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    Norvex::Status::Status status;
    status.set_time(1000);
    // Any received position will do here; without one the press would report an error and send no
    // call to hold open.
    status.add_axis()->set_positionencoder(12);
    status.add_axis()->set_positionencoder(34);
    bench->data->statusModel.onStatus(status);
    CallScript answer;
    // Left alone, the script answers with success. The code only has to make the call fail, since
    // the number of reports is checked and not their text.
    if (refused)
        answer.statusCode = 4;
    // The press happens as factory. The other login is handed to the helper to take place while
    // the call is unanswered.
    const PressGateSeen seen =
        pressWhileTheGateChanges(*bench, child<QPushButton>(&page, "setStowButton"),
                                 "/Zelvorin.Norvex.Motion.GrpcService/SetStowPosition", loginAs(*bench, meanwhile), answer);
    QVERIFY2(seen.problem.isEmpty(), qPrintable(seen.problem));
    QCOMPARE(seen.report.shown, refused ? 1 : 0);
    QCOMPARE(seen.enabledAfter, enabledAfter);
}

NORVEX_ISOLATED_TEST_MAIN(TestStowHardwarePanel)
#include "tst_stowhardwarepanel.moc"
