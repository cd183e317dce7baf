/*
 * Checks the axis page with the offset, the software limits and the motion profile: its texts and
 * ranges per axis, its role gate, the order of its requests, and how the system limits bound the
 * profile fields. A new bench is made for each test function, and the login comes before the page
 * is built. Tests that need values fill the controller first, clear the recorded calls, then show
 * the page and let its loads settle. An Apply then goes through applyAndRead, which also reports
 * an error dialog. The scripted answers in profileBounds depend on the read order that loadOrder
 * pins down.
 */
#include "ui/settings/AxisMissionPanel.h"

#include "SettingsBench.h"
#include "TestMain.h"

#include <cmath>
#include <limits>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// The expected lists in loadOrder follow this order, and the length is the 7 in the gate texts.
const QStringList AxisMissionFields = {
    "offset",          "softLimitsEnable",    "softLimitMinimum",   "softLimitMaximum",
    "profileVelocity", "profileAcceleration", "profileDeceleration"};

QList<QWidget*> axisMissionFieldsOf(const QWidget* page)
{
    QList<QWidget*> result;
    for (const QString& name : AxisMissionFields)
        result << child(page, name);
    return result;
}

} // namespace

class TestAxisMissionPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestAxisMissionPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void texts_data();
    void texts();
    void gate_data();
    void gate();
    void loadOrder();
    void profileBounds_data();
    void profileBounds();
    void applyOrder();
    void refusedSetter();

private:
    // Call it after the login. It ends by clearing the recorded calls, so the request lists start
    // with the page's own traffic.
    void preload(Axis axis);

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestAxisMissionPanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestAxisMissionPanel::init()
{
    bench = settingsBench();
}

void TestAxisMissionPanel::cleanup()
{
    bench.reset();
}

void TestAxisMissionPanel::preload(Axis axis)
{
    const auto motion = service<MotionClientService>(*bench->data);
    QCOMPARE(motion->setOffset(axis, 1.5), 0);
    QCOMPARE(motion->setUserPositionLimitsEnable(axis, true), 0);
    QCOMPARE(motion->setLimit(axis, Norvex::Motion::UserSoftPositionNegative, -10), 0);
    QCOMPARE(motion->setLimit(axis, Norvex::Motion::UserSoftPositionPositive, 170), 0);
    // The system limits are set to 60, well above the axis limits 20, 10 and 12 that follow, so
    // the bounds leave the loaded profile values uncut and leave room for edits such as 25.
    for (Norvex::Motion::LimitType type :
         {Norvex::Motion::SystemMaxVelocity, Norvex::Motion::SystemMaxAccel, Norvex::Motion::SystemMaxDecel})
        QCOMPARE(motion->setLimit(axis, type, 60), 0);
    QCOMPARE(motion->setLimit(axis, Norvex::Motion::AxisMaxVelocity, 20), 0);
    QCOMPARE(motion->setLimit(axis, Norvex::Motion::AxisMaxAccel, 10), 0);
    QCOMPARE(motion->setLimit(axis, Norvex::Motion::AxisMaxDecel, 12), 0);
    bench->controller->clearCalls();
}

void TestAxisMissionPanel::texts_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<QString>("minimumLabel");
    QTest::addColumn<QString>("maximumLabel");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");

    // clang-format off
    QTest::newRow("azimuth") << 0 << "CCW Software Position Limit" << "CW Software Position Limit" << -3600.0
                             << 3600.0;
    QTest::newRow("elevation") << 1 << "Down Software Position Limit" << "Up Software Position Limit" << -30.0
                               << 210.0;
    // clang-format on
}

// The page is never shown here: labels and ranges must already be right once it is constructed for
// its axis.
void TestAxisMissionPanel::texts()
{
    QFETCH(int, axis);
    QFETCH(QString, minimumLabel);
    QFETCH(QString, maximumLabel);
    QFETCH(double, lowest);
    QFETCH(double, highest);

    QVERIFY(bench->connectAndLogin());
    AxisMissionPanel page(*bench->data, axis);
    QCOMPARE(child<QLabel>(&page, "softLimitMinimumLabel")->text(), minimumLabel);
    QCOMPARE(child<QLabel>(&page, "softLimitMaximumLabel")->text(), maximumLabel);
    for (const char* name : {"softLimitMinimum", "softLimitMaximum"}) {
        QCOMPARE(child<QDoubleSpinBox>(&page, name)->minimum(), lowest);
        QCOMPARE(child<QDoubleSpinBox>(&page, name)->maximum(), highest);
    }
}

void TestAxisMissionPanel::gate_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("gate");

    // Roles 2 to 4 open this page. The rows for 1 and 7 sit on either side of that range, so
    // neither a lower minimum nor an open upper end would pass.
    const QString closed = QStringLiteral("notice=shown enabled=0/7 apply=hidden");
    const QString open = QStringLiteral("notice=none enabled=7/7 apply=shown");
    QTest::newRow("invalid") << "invalid" << closed;
    QTest::newRow("view") << "viewer" << closed;
    QTest::newRow("operate") << "operator" << open;
    QTest::newRow("admin") << "admin" << open;
    QTest::newRow("factory") << "factory" << open;
    QTest::newRow("role 7") << "odd" << closed;
}

void TestAxisMissionPanel::gate()
{
    QFETCH(QString, user);
    QFETCH(QString, gate);

    QVERIFY(bench->connectAndLogin(user));
    // Built after the login and not shown, so the gate read below is the one the constructor
    // leaves.
    AxisMissionPanel page(*bench->data, 0);
    QCOMPARE(gateOf(&page, axisMissionFieldsOf(&page), child<QPushButton>(&page, "applyButton")), gate);
}

void TestAxisMissionPanel::loadOrder()
{
    QVERIFY(bench->connectAndLogin());
    preload(El);
    AxisMissionPanel page(*bench->data, 1);
    page.show();
    QVERIFY(loadsSettled(&page));
    // Reads go offset, software limits, axis limits and then system limits. Among the GetLimit
    // calls alone, the axis maximum velocity is the third and the system maximum velocity the
    // sixth, which profileBounds counts on.
    QCOMPARE(requests(*bench, "Motion", "Get"),
             QStringList({"GetOffset {axis: El}", "GetUserPositionLimitsEnable {axis: El}",
                          "GetLimit {type: UserSoftPositionNegative axis: El}",
                          "GetLimit {type: UserSoftPositionPositive axis: El}",
                          "GetLimit {type: AxisMaxVelocity axis: El}", "GetLimit {type: AxisMaxAccel axis: El}",
                          "GetLimit {type: AxisMaxDecel axis: El}", "GetLimit {type: SystemMaxVelocity axis: El}",
                          "GetLimit {type: SystemMaxAccel axis: El}", "GetLimit {type: SystemMaxDecel axis: El}"}));
    QCOMPARE(valuesOf(&page, AxisMissionFields), QStringList({"1.5", "on", "-10", "170", "20", "10", "12"}));
}

void TestAxisMissionPanel::profileBounds_data()
{
    QTest::addColumn<double>("system");
    QTest::addColumn<int>("systemError");
    QTest::addColumn<double>("axisLimit");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("shown");
    // True when the field holds a value that counts as the controller's. It decides three checks:
    // the "valid" property, whether Apply sends the limit, and whether an error dialog appears.
    QTest::addColumn<bool>("read");

    const int ok = int(grpc::StatusCode::OK);
    // clang-format off
    QTest::newRow("200/150") << 200.0 << ok << 150.0 << 200.0 << 0.0 << 150.0 << true;
    // A limit of 50 is cut to 40 by a system limit that was read, so the field counts as valid and
    // Apply sends 40.
    QTest::newRow("40/50: the system limit bounds it") << 40.0 << ok << 50.0 << 40.0 << 0.0 << 40.0 << true;
    // Without the system limit the field keeps its start maximum 30, and the axis limit 50 is cut
    // to it. That 30 is marked as clamped, and Apply sends no limit and shows an error.
    QTest::newRow("system read failed") << 200.0 << int(grpc::StatusCode::UNAVAILABLE) << 50.0 << 30.0 << 0.0
                                        << 30.0 << false;
    // A NaN or negative system limit is read without an error but not used as a bound: the maximum
    // stays 30. The axis limit 20 fits below it, so it is shown uncut and remains valid.
    QTest::newRow("system NaN") << std::numeric_limits<double>::quiet_NaN() << ok << 20.0 << 30.0 << 0.0 << 20.0
                                << true;
    QTest::newRow("system negative") << -5.0 << ok << 20.0 << 30.0 << 0.0 << 20.0 << true;
    // clang-format on
}

// The system limit bounds the profile field when it was read; a value cut by the start bound 30
// instead is not the controller's: marked as clamped and not sent back unchanged.
void TestAxisMissionPanel::profileBounds()
{
    QFETCH(double, system);
    QFETCH(int, systemError);
    QFETCH(double, axisLimit);
    QFETCH(double, maximum);
    QFETCH(double, minimum);
    QFETCH(double, shown);
    QFETCH(bool, read);

    QVERIFY(bench->connectAndLogin());
    const auto motion = service<MotionClientService>(*bench->data);
    QCOMPARE(motion->setLimit(Az, Norvex::Motion::SystemMaxVelocity, system), 0);
    QCOMPARE(motion->setLimit(Az, Norvex::Motion::AxisMaxVelocity, axisLimit), 0);
    // The scripted answers take the place of the values set above, but only in the row with a
    // failing read.
    if (systemError != int(grpc::StatusCode::OK)) {
        // The soft and axis limits answer first, then the system maximum velocity fails.
        for (int i = 0; i < 5; ++i)
            scriptRead(*bench, "Motion", "GetLimit", 0, grpc::StatusCode::OK, [&] {
                auto reply = std::make_shared<Norvex::Motion::GetLimitReply>();
                // Index 2 is the third GetLimit, the axis maximum velocity. The two software
                // limits before it and the two axis limits after it get 10.
                reply->set_value(i == 2 ? axisLimit : 10);
                return reply;
            }());
        // The sixth GetLimit, the system maximum velocity, gets the error. Were the page to read
        // its limits in another order, the error would hit a different one.
        scriptRead(*bench, "Motion", "GetLimit", 0, grpc::StatusCode(systemError));
    }
    // The preparation sent SetLimit calls too; left in the record, they would be mixed with the
    // ones Apply is checked for.
    bench->controller->clearCalls();
    AxisMissionPanel page(*bench->data, 0);
    page.show();
    QVERIFY(loadsSettled(&page));
    auto* velocity = child<QDoubleSpinBox>(&page, "profileVelocity");
    QCOMPARE(velocity->maximum(), maximum);
    QCOMPARE(velocity->minimum(), minimum);
    QCOMPARE(velocity->value(), shown);
    QCOMPARE(velocity->property("valid").toString(), read ? QStringLiteral("true") : QStringLiteral("clamped"));

    // Ends an edit without changing the value, so the field counts as touched. In the valid rows
    // that is enough for Apply to send the same value again.
    touch(velocity);
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "applyButton"));
    // Azimuth is the default axis, so the request text shows none.
    QCOMPARE(requests(*bench, "Motion", "SetLimit"),
             read ? QStringList{QStringLiteral("SetLimit {type: AxisMaxVelocity value: %1}").arg(shown)}
                  : QStringList());
    QCOMPARE(seen.shown, !read);
}

// The soft limits go before their enable, whatever the order of the edits.
void TestAxisMissionPanel::applyOrder()
{
    QVERIFY(bench->connectAndLogin());
    preload(El);
    AxisMissionPanel page(*bench->data, 1);
    page.show();
    QVERIFY(loadsSettled(&page));
    // The edits run nearly backwards, with the enable first and the offset last. The expected list
    // starts with the offset and puts the enable between the software limits and the profile.
    // Velocity and acceleration are not edited and stay out of it.
    edit(child(&page, "softLimitsEnable"), false);
    edit(child(&page, "softLimitMaximum"), 180.0);
    edit(child(&page, "softLimitMinimum"), -20.0);
    edit(child(&page, "profileDeceleration"), 14.0);
    edit(child(&page, "offset"), 2.0);
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "applyButton"));
    QVERIFY(!seen.shown);
    QCOMPARE(
        requests(*bench, "Motion", "Set"),
        QStringList({"SetOffset {axis: El offset: 2}", "SetLimit {type: UserSoftPositionNegative axis: El value: -20}",
                     "SetLimit {type: UserSoftPositionPositive axis: El value: 180}",
                     "SetUserPositionLimitsEnable {axis: El}", "SetLimit {type: AxisMaxDecel axis: El value: 14}"}));
}

void TestAxisMissionPanel::refusedSetter()
{
    QVERIFY(bench->connectAndLogin());
    preload(El);
    AxisMissionPanel page(*bench->data, 1);
    page.show();
    QVERIFY(loadsSettled(&page));
    // Refuses a single SetOffset with status code 9, which the dialog has to show as "Permission
    // Denied!". It is set up after the page has loaded and names one method, so the velocity
    // setter is answered normally.
    CallScript refuse;
    refuse.statusCode = 9;
    refuse.times = 1;
    bench->controller->script("/Zelvorin.Norvex.Motion.GrpcService/SetOffset", refuse);
    edit(child(&page, "offset"), 3.0);
    edit(child(&page, "profileVelocity"), 25.0);
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "applyButton"));
    QVERIFY(seen.shown);
    QCOMPARE(seen.message,
             QStringLiteral("Failed to set Elevation axis settings. The following errors occurred: <br>"));
    QVERIFY2(seen.errors.contains(QStringLiteral("Offset - Permission Denied!")), qPrintable(seen.errors));
    // Both edits were sent, so the refused offset did not keep the velocity from going out.
    QCOMPARE(requests(*bench, "Motion", "Set").size(), 2);
}

NORVEX_ISOLATED_TEST_MAIN(TestAxisMissionPanel)
#include "tst_axismissionpanel.moc"
