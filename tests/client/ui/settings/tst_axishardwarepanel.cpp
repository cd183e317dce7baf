/*
 * Checks the axis page that edits the system limits: who may edit, the order of its reads and
 * writes, and how it follows the controller's events. Each test function gets a new bench from
 * init, logs in, fills the controller through the motion service, then shows the page and waits
 * for its loads to settle before reading fields. Requests are compared as texts, so the recorded
 * calls are cleared between the preparation and the part under test.
 */
#include "ui/settings/AxisHardwarePanel.h"

#include "SettingsBench.h"
#include "TestMain.h"

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string MotionEvents = "/Zelvorin.Norvex.Motion.GrpcService/GetEvents";
// The order matters: valuesOf answers in it, and liveEvents replaces entry 3, the switch, by its
// index.
const QStringList AxisHardwareFields = {"maxVelocity",        "maxAcceleration", "maxDeceleration",
                                        "systemLimitsEnable", "lowerLimit",      "upperLimit"};

// Each name must exist on the page, because gateOf uses the widgets without a null check.
QList<QWidget*> axisHardwareFieldsOf(const QWidget* page)
{
    QList<QWidget*> result;
    for (const QString& name : AxisHardwareFields)
        result << child(page, name);
    return result;
}

} // namespace

class TestAxisHardwarePanel : public QObject
{
    Q_OBJECT

public:
    explicit TestAxisHardwarePanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gate_data();
    void gate();
    void loadAndApplyOrder();
    void liveEvents_data();
    void liveEvents();

private:
    // Needs a bench that is already connected and logged in. A failed QCOMPARE inside returns from
    // this helper only, not from the test function that called it.
    void preload(Axis axis);

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestAxisHardwarePanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestAxisHardwarePanel::init()
{
    bench = settingsBench();
}

void TestAxisHardwarePanel::cleanup()
{
    bench.reset();
}

void TestAxisHardwarePanel::preload(Axis axis)
{
    const auto motion = service<MotionClientService>(*bench->data);
    // The five limits all differ, so a value loaded into the wrong field shows up in the
    // comparison.
    QCOMPARE(motion->setLimit(axis, Norvex::Motion::SystemMaxVelocity, 40), 0);
    QCOMPARE(motion->setLimit(axis, Norvex::Motion::SystemMaxAccel, 20), 0);
    QCOMPARE(motion->setLimit(axis, Norvex::Motion::SystemMaxDecel, 25), 0);
    QCOMPARE(motion->setLimit(axis, Norvex::Motion::SystemSoftPositionNegative, -5), 0);
    QCOMPARE(motion->setLimit(axis, Norvex::Motion::SystemSoftPositionPositive, 185), 0);
    QCOMPARE(motion->setSystemPositionLimitsEnable(axis, true), 0);
    // Drops the setters sent above, which would otherwise appear in the "Set" lists the tests
    // compare.
    bench->controller->clearCalls();
}

void TestAxisHardwarePanel::gate_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("gate");

    const QString closed = QStringLiteral("notice=shown enabled=0/6 apply=hidden");
    // clang-format off
    QTest::newRow("invalid") << "invalid" << closed;
    QTest::newRow("view") << "viewer" << closed;
    QTest::newRow("operate") << "operator" << closed;
    QTest::newRow("admin") << "admin" << closed;
    // Only role 4 opens the page. Role 7 below stays closed, so a gate that merely asked for role
    // 4 or higher would fail that row.
    QTest::newRow("factory") << "factory" << "notice=none enabled=6/6 apply=shown";
    QTest::newRow("role 7") << "odd" << closed;
    // clang-format on
}

void TestAxisHardwarePanel::gate()
{
    QFETCH(QString, user);
    QFETCH(QString, gate);

    QVERIFY(bench->connectAndLogin(user));
    // Runs as the row's user, whatever the role. The setters must return 0 even for the viewer, so
    // what this test sees closed is the page's own gate and not a refusal by the controller.
    preload(Az);
    AxisHardwarePanel page(*bench->data, 0);
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(gateOf(&page, axisHardwareFieldsOf(&page), child<QPushButton>(&page, "applyButton")), gate);
    // Every role sees the values.
    QCOMPARE(valuesOf(&page, AxisHardwareFields), QStringList({"40", "20", "25", "on", "-5", "185"}));
}

void TestAxisHardwarePanel::loadAndApplyOrder()
{
    QVERIFY(bench->connectAndLogin("factory"));
    // Elevation is used because its axis shows in the request text; azimuth is the default value 0
    // and would be left out.
    preload(El);
    AxisHardwarePanel page(*bench->data, 1);
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(child<QLabel>(&page, "lowerLimitLabel")->text(), QStringLiteral("Down System Position Limit"));
    QCOMPARE(requests(*bench, "Motion", "Get"),
             QStringList(
                 {"GetLimit {type: SystemMaxVelocity axis: El}", "GetLimit {type: SystemMaxAccel axis: El}",
                  "GetLimit {type: SystemMaxDecel axis: El}", "GetLimit {type: SystemSoftPositionNegative axis: El}",
                  "GetLimit {type: SystemSoftPositionPositive axis: El}", "GetSystemPositionLimitsEnable {axis: El}"}));
    // The edits are made in a different order from the one expected below, so the list proves that
    // the page sorts its setters: velocity, deceleration, lower limit, upper limit, and the enable
    // last. The acceleration is not edited and must not be sent.
    edit(child(&page, "systemLimitsEnable"), false);
    edit(child(&page, "upperLimit"), 190.0);
    edit(child(&page, "lowerLimit"), -10.0);
    edit(child(&page, "maxDeceleration"), 30.0);
    edit(child(&page, "maxVelocity"), 45.0);
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "applyButton"));
    QVERIFY(!seen.shown);
    // The enable request shows only its axis because false is the field's default, which the text
    // leaves out.
    QCOMPARE(requests(*bench, "Motion", "Set"),
             QStringList({"SetLimit {type: SystemMaxVelocity axis: El value: 45}",
                          "SetLimit {type: SystemMaxDecel axis: El value: 30}",
                          "SetLimit {type: SystemSoftPositionNegative axis: El value: -10}",
                          "SetLimit {type: SystemSoftPositionPositive axis: El value: 190}",
                          "SetSystemPositionLimitsEnable {axis: El}"}));
}

void TestAxisHardwarePanel::liveEvents_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<QStringList>("shown");

    // These lists describe the limit event alone. The switch stays "on" here even in the rows for
    // axis 0; liveEvents adds the effect of the enable event itself.
    const QStringList unchanged = {"40", "20", "25", "on", "-5", "185"};
    QTest::newRow("upper, own axis") << 0 << int(Norvex::Motion::SystemSoftPositionPositive) << 175.0
                                     << QStringList({"40", "20", "25", "on", "-5", "175"});
    QTest::newRow("lower, own axis") << 0 << int(Norvex::Motion::SystemSoftPositionNegative) << -15.0
                                     << QStringList({"40", "20", "25", "on", "-15", "185"});
    QTest::newRow("upper, other axis") << 1 << int(Norvex::Motion::SystemSoftPositionPositive) << 175.0 << unchanged;
    // The value 77 differs from everything preloaded, so an event that wrongly reached any field
    // would be seen.
    QTest::newRow("type 4") << 0 << int(Norvex::Motion::SystemMaxVelocity) << 77.0 << unchanged;
    QTest::newRow("type 5") << 0 << int(Norvex::Motion::SystemMaxAccel) << 77.0 << unchanged;
    QTest::newRow("type 6") << 0 << int(Norvex::Motion::SystemMaxDecel) << 77.0 << unchanged;
    QTest::newRow("user soft limit") << 0 << int(Norvex::Motion::UserSoftPositionPositive) << 77.0 << unchanged;
}

// Only the page's own system position limits follow the controller; what an event shows is not
// an edit, so Apply sends nothing after it. The enable event sets the switch without marking it.
void TestAxisHardwarePanel::liveEvents()
{
    QFETCH(int, axis);
    QFETCH(int, type);
    QFETCH(double, value);
    QFETCH(QStringList, shown);

    QVERIFY(bench->connectAndLogin("factory"));
    preload(Az);
    // The stream has to run before the events are pushed below, each of which must return 1.
    QVERIFY(bench->startStreams(MotionEvents));
    AxisHardwarePanel page(*bench->data, 0);
    // No field holds the focus, so none is marked by losing it.
    child<QPushButton>(&page, "applyButton")->setFocus();
    page.show();
    QVERIFY(loadsSettled(&page));
    // The spies watch the service, not the page: they tell when an event has come through the
    // stream and been announced, which the checks below wait for.
    QSignalSpy limits(service<MotionClientService>(*bench->data).data(), &MotionClientService::limitChanged);
    QSignalSpy enables(service<MotionClientService>(*bench->data).data(),
                       &MotionClientService::systemLimitsEnableChanged);
    Norvex::Motion::Event limit;
    limit.mutable_limit()->set_axis(Axis(axis));
    limit.mutable_limit()->set_type(Norvex::Motion::LimitType(type));
    limit.mutable_limit()->set_value(value);
    QCOMPARE(bench->controller->push(MotionEvents, limit), 1);
    // Sent for the same axis as the limit event. The preloaded state is on, so false is a visible
    // change on the azimuth page and must leave it alone when the axis is 1.
    Norvex::Motion::Event enable;
    enable.mutable_systemlimitsenable()->set_axis(Axis(axis));
    enable.mutable_systemlimitsenable()->set_enable(false);
    QCOMPARE(bench->controller->push(MotionEvents, enable), 1);
    QTRY_COMPARE(limits.size(), 1);
    QTRY_COMPARE(enables.size(), 1);
    // The page's queued slots run after the spies'.
    QTest::qWait(20);
    // For example, the row "upper, own axis" ends as 40, 20, 25, off, -5, 175, while "upper, other
    // axis" keeps all six preloaded values.
    QStringList expected = shown;
    if (axis == 0)
        expected[3] = QStringLiteral("off");
    QCOMPARE(valuesOf(&page, AxisHardwareFields), expected);

    bench->controller->clearCalls();
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "applyButton"));
    QVERIFY(!seen.shown);
    // The list stays empty even though the switch and, in two rows, a limit now differ from what
    // was loaded.
    QCOMPARE(requests(*bench, "Motion", "Set"), QStringList());
}

NORVEX_ISOLATED_TEST_MAIN(TestAxisHardwarePanel)
#include "tst_axishardwarepanel.moc"
