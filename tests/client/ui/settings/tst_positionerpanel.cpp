/*
 * Checks the positioner page, whose three tabs for the address, the motion parameters and the PID
 * gains each have their own fields, gate and Apply. Most tests log in, store known values through
 * the motion service with preload, show the page and wait for its reads, then edit and apply one
 * tab. The requests recorded by the controller show which values went out and which were held
 * back. Values have to be stored or read failures scripted before the page is shown, because it
 * takes its fields from those reads.
 */
#include "ui/settings/PositionerPanel.h"

#include "SettingsBench.h"
#include "TestMain.h"

#include <QTabWidget>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// The order of the names in these lists counts: unreachableShowsDefaults joins them and compares
// the values by position.
const QStringList CommsFields = {"address", "port"};
// clang-format off
const QStringList ParamsFields = {"azimuthMaxVelocity", "azimuthStartStop", "azimuthAccelDecel", "azimuthRamp",
                                  "elevationMaxVelocity", "elevationStartStop", "elevationAccelDecel", "elevationRamp"};
const QStringList PidFields = {"azimuthKp", "azimuthKi", "azimuthIl", "azimuthKvff",
                               "elevationKp", "elevationKi", "elevationIl", "elevationKvff"};
// clang-format on

QList<QWidget*> positionerFieldsOf(const QWidget* page, const QStringList& names)
{
    QList<QWidget*> result;
    for (const QString& name : names)
        result << child(page, name);
    return result;
}

// The Apply buttons of the tabs share one object name, so the search has to start at the tab and
// not at the page.
QPushButton* positionerApplyOf(const QWidget* page, const char* tab)
{
    return child<QWidget>(page, QString::fromLatin1(tab))->findChild<QPushButton*>(QStringLiteral("applyButton"));
}

} // namespace

class TestPositionerPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestPositionerPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gates_data();
    void gates();
    void unreachableShowsDefaults();
    void pidOfOneAxis();
    void tabsApplyApart();
    void address_data();
    void address();
    void unreadGainsAreNotSentUnchanged();

private:
    void preload();

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestPositionerPanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestPositionerPanel::init()
{
    bench = settingsBench();
}

void TestPositionerPanel::cleanup()
{
    bench.reset();
}

// Gives the controller values that differ from the page's defaults, so a test can tell a value
// that was read from one that was filled in. It needs a login first, and it clears the record at
// the end so that its own writes are not taken for those of an Apply.
void TestPositionerPanel::preload()
{
    const auto motion = service<MotionClientService>(*bench->data);
    QCOMPARE(motion->setPositionerCommSettings(QStringLiteral("192.168.1.20"), 4001), 0);
    QCOMPARE(motion->setPositionerParams(Az, 50, 2, 30, 5), 0);
    QCOMPARE(motion->setPositionerParams(El, 60, 3, 35, 6), 0);
    QCOMPARE(motion->setPositionerPid(Az, 2, 0.5, 0.25, 1), 0);
    QCOMPARE(motion->setPositionerPid(El, 3, 0.75, 0.5, 2), 0);
    bench->controller->clearCalls();
}

void TestPositionerPanel::gates_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("comms");
    QTest::addColumn<QString>("params");

    // The digit is the number of fields: two for the address, eight for the parameters and eight
    // for the gains, which share one expected text.
    const QString closed2 = QStringLiteral("notice=shown enabled=0/2 apply=hidden");
    const QString open2 = QStringLiteral("notice=none enabled=2/2 apply=shown");
    const QString closed8 = QStringLiteral("notice=shown enabled=0/8 apply=hidden");
    const QString open8 = QStringLiteral("notice=none enabled=8/8 apply=shown");
    QTest::newRow("invalid") << "invalid" << closed2 << closed8;
    QTest::newRow("view") << "viewer" << closed2 << closed8;
    QTest::newRow("operate") << "operator" << closed2 << closed8;
    // The row that tells the gates apart: an administrator gets the address tab open and the other
    // two closed.
    QTest::newRow("admin") << "admin" << open2 << closed8;
    QTest::newRow("factory") << "factory" << open2 << open8;
    QTest::newRow("role 7") << "odd" << closed2 << closed8;
}

// Each tab has its own gate: administrators edit the address, only factory users the rest.
void TestPositionerPanel::gates()
{
    QFETCH(QString, user);
    QFETCH(QString, comms);
    QFETCH(QString, params);

    QVERIFY(bench->connectAndLogin(user));
    // The page is neither shown nor loaded here, so the gates have to be in place once it is
    // constructed.
    PositionerPanel page(*bench->data);
    QCOMPARE(
        gateOf(child(&page, "commsTab"), positionerFieldsOf(&page, CommsFields), positionerApplyOf(&page, "commsTab")),
        comms);
    QCOMPARE(gateOf(child(&page, "paramsTab"), positionerFieldsOf(&page, ParamsFields),
                    positionerApplyOf(&page, "paramsTab")),
             params);
    QCOMPARE(gateOf(child(&page, "pidTab"), positionerFieldsOf(&page, PidFields), positionerApplyOf(&page, "pidTab")),
             params);
}

void TestPositionerPanel::unreachableShowsDefaults()
{
    QVERIFY(bench->connectAndLogin("factory"));
    // Fails the reads of all three tabs, so that no field has a value from the controller.
    for (const char* method : {"GetPositionerCommSettings", "GetPositionerParams", "GetPositionerPid"})
        scriptRead(*bench, "Motion", method, 0, grpc::StatusCode::UNAVAILABLE, nullptr, -1);
    PositionerPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    // Eighteen values in the order of the lists: address and port, then four parameters for
    // azimuth and the same four for elevation, then the gains in the same way, 1, 0, 0, 0 for each
    // axis.
    QCOMPARE(valuesOf(&page, CommsFields + ParamsFields + PidFields),
             QStringList({"...", "10001", "100", "1", "25", "4", "100", "1", "25", "4", "1", "0", "0", "0", "1", "0",
                          "0", "0"}));
    // A default such as port 10001 looks like a real setting, so the field has to carry the sign
    // that it was not read.
    for (QWidget* field : positionerFieldsOf(&page, CommsFields + ParamsFields + PidFields))
        QCOMPARE(field->property("valid").toString(), QStringLiteral("false"));
}

void TestPositionerPanel::pidOfOneAxis()
{
    QVERIFY(bench->connectAndLogin("factory"));
    preload();
    PositionerPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    // Each tab reads on its own, side by side with the others: azimuth, then elevation.
    QCOMPARE(requests(*bench, "Motion", "Get").size(), 5);
    QCOMPARE(requests(*bench, "Motion", "GetPositionerComm"), QStringList({"GetPositionerCommSettings"}));
    // The recorded text names the axis for elevation alone; the request without one is azimuth's.
    QCOMPARE(requests(*bench, "Motion", "GetPositionerParams"),
             QStringList({"GetPositionerParams", "GetPositionerParams {axis: El}"}));
    QCOMPARE(requests(*bench, "Motion", "GetPositionerPid"),
             QStringList({"GetPositionerPid", "GetPositionerPid {axis: El}"}));
    edit(child(&page, "elevationKi"), 0.8);
    const ErrorSeen seen = applyAndRead(positionerApplyOf(&page, "pidTab"));
    QVERIFY(!seen.shown);
    // Only ki was edited, but the gains of an axis go out as a set: kp 3, il 0.5 and kvff 2 come
    // from preload. Azimuth has no edit and is not sent.
    QCOMPARE(requests(*bench, "Motion", "Set"),
             QStringList({"SetPositionerPid {axis: El kp: 3 ki: 0.8 il: 0.5 kvff: 2}"}));
}

// Applying one tab leaves the marks of the others for their own Apply.
void TestPositionerPanel::tabsApplyApart()
{
    QVERIFY(bench->connectAndLogin("factory"));
    preload();
    PositionerPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    // Two edits on two tabs are open at the same time, and each has to wait for the Apply of its
    // own tab.
    edit(child(&page, "port"), 4002);
    edit(child(&page, "azimuthRamp"), 7);
    QVERIFY(!applyAndRead(positionerApplyOf(&page, "paramsTab")).shown);
    // The ramp of 7 goes with azimuth's other stored values 50, 2 and 30; the port is not sent
    // yet.
    QCOMPARE(requests(*bench, "Motion", "Set"),
             QStringList({"SetPositionerParams {maxVelocity: 50 start: 2 accel: 30 ramp: 7}"}));
    bench->controller->clearCalls();
    QVERIFY(!applyAndRead(positionerApplyOf(&page, "commsTab")).shown);
    // The port typed before the other tab's Apply is still marked, and goes out with the stored
    // address.
    QCOMPARE(requests(*bench, "Motion", "Set"),
             QStringList({"SetPositionerCommSettings {ip: \"192.168.1.20\" port: 4002}"}));
}

void TestPositionerPanel::address_data()
{
    QTest::addColumn<QString>("typed");
    // An empty "sent" stands for a refused address.
    QTest::addColumn<QString>("sent");

    // clang-format off
    QTest::newRow("plain") << "10.0.0.1" << "10.0.0.1";
    // The zeros are dropped on this page, while the network page sends its addresses as typed.
    QTest::newRow("leading zeros") << "010.000.000.001" << "10.0.0.1";
    QTest::newRow("octet above 255") << "300.1.2.3" << "";
    QTest::newRow("empty") << "" << "";
    // The last dot is there but no number follows it, so three numbers are not enough.
    QTest::newRow("three octets") << "10.0.0." << "";
    // clang-format on
}

// Only four octets of 0 to 255 go out; anything else is one error line and no call.
void TestPositionerPanel::address()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);

    QVERIFY(bench->connectAndLogin("admin"));
    preload();
    PositionerPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    // The stored port of 4001 is not edited; it goes out with the address because both belong to
    // one call.
    edit(child(&page, "address"), typed);
    const ErrorSeen seen = applyAndRead(positionerApplyOf(&page, "commsTab"));
    if (sent.isEmpty()) {
        QVERIFY(seen.shown);
        QVERIFY2(seen.errors.contains(QStringLiteral("is not an IPv4 address")), qPrintable(seen.errors));
        QCOMPARE(requests(*bench, "Motion", "Set"), QStringList());
    } else {
        QVERIFY(!seen.shown);
        QCOMPARE(requests(*bench, "Motion", "Set"),
                 QStringList({QStringLiteral("SetPositionerCommSettings {ip: \"%1\" port: 4001}").arg(sent)}));
    }
}

// A gain set of which one could not be read goes only with every value read or changed.
void TestPositionerPanel::unreadGainsAreNotSentUnchanged()
{
    QVERIFY(bench->connectAndLogin("factory"));
    preload();
    // Azimuth's gains come; elevation's read fails.
    CallScript azimuth;
    // Azimuth is read first and uses up this single answer, so elevation's read meets the failure
    // queued after it.
    azimuth.times = 1;
    auto reply = std::make_shared<Norvex::Motion::GetPositionerPidReply>();
    reply->set_kp(2);
    azimuth.reply = reply;
    bench->controller->script("/Zelvorin.Norvex.Motion.GrpcService/GetPositionerPid", azimuth);
    scriptRead(*bench, "Motion", "GetPositionerPid", 10);
    PositionerPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    // Elevation now has one typed gain and three that were not read. Sending the set would write
    // the defaults on the page over the real kp, il and kvff.
    edit(child(&page, "elevationKi"), 0.8);
    const ErrorSeen seen = applyAndRead(positionerApplyOf(&page, "pidTab"));
    QVERIFY(seen.shown);
    QVERIFY2(seen.errors.contains(QStringLiteral("El PID not sent: the value could not be read.")),
             qPrintable(seen.errors));
    // The set is held back as a whole, and azimuth, though it was read, has no edit to send.
    QCOMPARE(requests(*bench, "Motion", "Set"), QStringList());
}

NORVEX_ISOLATED_TEST_MAIN(TestPositionerPanel)
#include "tst_positionerpanel.moc"
