/*
 * Checks the location settings page, which either follows the position in the location model or
 * lets the user type one. Most cases log in, feed fixes straight into the model with onLocation(),
 * show the page and wait for its loads before comparing fields. Later fixes then show whether the
 * page is still following, and pressing applyButton shows which Set requests result. The three
 * coordinates go out as one request, so an edit of one sends all, and one bad coordinate holds
 * back the whole position.
 */
#include "ui/settings/LocationPanel.h"

#include "services/LocationClientService.h"

#include "SettingsBench.h"
#include "TestMain.h"

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// valuesOf() is given this list, so expected values stand in the same order, the switch first.
const QStringList LocationFields = {"useDevice", "latitude", "longitude", "altitude"};
// Without the switch, which stays usable in device mode while these three are disabled.
const QStringList LocationPosition = {"latitude", "longitude", "altitude"};

// Builds a fix from a connected device. The coordinates are filled in even when valid is false, so
// a reader has to go by posvalid and not by the numbers.
Norvex::Location::Location locationFix(double lat, double lon, double alt, bool valid = true)
{
    Norvex::Location::Location location;
    location.set_deviceconnected(true);
    location.set_posvalid(valid);
    location.mutable_pos()->set_lat(lat);
    location.mutable_pos()->set_lon(lon);
    location.mutable_pos()->set_alt(alt);
    return location;
}

// One word per coordinate, in the order latitude, longitude, altitude.
QString locationEnabledOf(const QWidget* page)
{
    QStringList result;
    for (const QString& name : LocationPosition)
        result << (child(page, name)->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
    return result.join(QLatin1Char(' '));
}

} // namespace

class TestLocationPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestLocationPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gates_data();
    void gates();
    void deviceModeFollowsTheModel();
    void oneLocationOneUpdate();
    void switchOffAndEdit();
    void livePositionIsRead();
    void marksKeptAfterApply();
    void viewerStaysDisabled();
    void unreadPosition_data();
    void unreadPosition();
    void refusedWrite();

private:
    // Empty when the tests may run, otherwise the text of the skip.
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestLocationPanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestLocationPanel::init()
{
    // Runs before each test function and each data row, so the model starts without the fixes of
    // the one before.
    bench = settingsBench();
    bench->addService<LocationClientService>();
}

void TestLocationPanel::cleanup()
{
    bench.reset();
}

void TestLocationPanel::gates_data()
{
    QTest::addColumn<QString>("user");
    // Notice, count of enabled fields and apply button in one string, as gateOf() words it.
    QTest::addColumn<QString>("gate");

    const QString closed = QStringLiteral("notice=shown enabled=0/4 apply=hidden");
    const QString open = QStringLiteral("notice=none enabled=4/4 apply=shown");
    QTest::newRow("invalid") << "invalid" << closed;
    QTest::newRow("view") << "viewer" << closed;
    // An operator may already edit here, all four fields included.
    QTest::newRow("operate") << "operator" << open;
    QTest::newRow("admin") << "admin" << open;
    QTest::newRow("factory") << "factory" << open;
    QTest::newRow("role 7") << "odd" << closed;
}

void TestLocationPanel::gates()
{
    QFETCH(QString, user);
    QFETCH(QString, gate);

    QVERIFY(bench->connectAndLogin(user));
    LocationPanel page(*bench->data);
    QList<QWidget*> fields;
    for (const QString& name : LocationFields)
        fields << child(&page, name);
    QCOMPARE(gateOf(&page, fields, child<QPushButton>(&page, "applyButton")), gate);
}

void TestLocationPanel::deviceModeFollowsTheModel()
{
    QVERIFY(bench->connectAndLogin("operator"));
    QCOMPARE(service<LocationClientService>(*bench->data)->setLocationConfig(true), 0);
    // Goes directly into the model without a request, so the test decides exactly when a fix
    // arrives.
    bench->data->locationModel.onLocation(locationFix(10.5, 20.25, 300));
    bench->controller->clearCalls();
    LocationPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    QCOMPARE(valuesOf(&page, LocationFields), QStringList({"on", "10.5", "20.25", "300"}));
    // In device mode the position comes from the model, so typing is barred.
    QCOMPARE(locationEnabledOf(&page), QStringLiteral("off off off"));
    bench->data->locationModel.onLocation(locationFix(11, 21, 301));
    QCOMPARE(valuesOf(&page, LocationPosition), QStringList({"11", "21", "301"}));
    // The fields have changed since loading, but through the model and not by the user, so there
    // is nothing to send.
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    QCOMPARE(requests(*bench, "Location", "Set"), QStringList());

    // Turned off: the fields keep the last position and stop following.
    child<SwitchButton>(&page, "useDevice")->click();
    QCOMPARE(locationEnabledOf(&page), QStringLiteral("on on on"));
    bench->data->locationModel.onLocation(locationFix(12, 22, 302));
    QCOMPARE(valuesOf(&page, LocationPosition), QStringList({"11", "21", "301"}));
    // On twice follows once, off once stops it.
    page.onUseDeviceChanged(true);
    page.onUseDeviceChanged(true);
    // Turns the switch on, the third report of device mode in a row.
    child<SwitchButton>(&page, "useDevice")->click();
    bench->data->locationModel.onLocation(locationFix(13, 23, 303));
    QCOMPARE(valuesOf(&page, LocationPosition), QStringList({"13", "23", "303"}));
    // A single off has to undo all three reports; a leftover connection would let the next fix
    // through.
    page.onUseDeviceChanged(false);
    bench->data->locationModel.onLocation(locationFix(14, 24, 304));
    QCOMPARE(valuesOf(&page, LocationPosition), QStringList({"13", "23", "303"}));
}

// However often the switch reports device mode, a location reaches the page once.
void TestLocationPanel::oneLocationOneUpdate()
{
    QVERIFY(bench->connectAndLogin("operator"));
    QCOMPARE(service<LocationClientService>(*bench->data)->setLocationConfig(true), 0);
    LocationPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    auto* latitude = child<QDoubleSpinBox>(&page, "latitude");
    // Each update the page makes is counted and undone, so a second one would show again.
    int updates = 0;
    // A spin box signals only real changes, so a second delivery of the same latitude would go
    // unnoticed if the field kept it. Putting it back to -89 makes each delivery a change.
    connect(latitude, &QDoubleSpinBox::valueChanged, &page, [&] {
        ++updates;
        // Without the blocker the reset would signal too and be counted as an update.
        const QSignalBlocker quiet(latitude);
        latitude->setValue(-89);
    });
    // The calls add up over the passes: the fixes arrive after 0, 1 and then 4 extra reports of
    // device mode.
    const QList<int> timesOn = {0, 1, 3};
    double lat = 10;
    for (int times : timesOn) {
        for (int i = 0; i < times; ++i)
            page.onUseDeviceChanged(true);
        // Zeroed after the calls, so that only what the fix itself causes is counted.
        updates = 0;
        // Latitudes 11, 12 and 13, each different from the -89 the handler leaves behind.
        bench->data->locationModel.onLocation(locationFix(++lat, 20, 300));
        QVERIFY2(updates == 1, qPrintable(QStringLiteral("%1 updates after %2 more").arg(updates).arg(times)));
    }
    // One off against the load and four extra reports; the fix with latitude 14 must then not
    // arrive.
    page.onUseDeviceChanged(false);
    updates = 0;
    bench->data->locationModel.onLocation(locationFix(++lat, 20, 300));
    QCOMPARE(updates, 0);
}

void TestLocationPanel::switchOffAndEdit()
{
    QVERIFY(bench->connectAndLogin("operator"));
    QCOMPARE(service<LocationClientService>(*bench->data)->setLocationConfig(true), 0);
    bench->data->locationModel.onLocation(locationFix(10.5, 20.25, 300));
    bench->controller->clearCalls();
    LocationPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    // The switch goes first because the coordinates are disabled while the device is in use.
    edit(child(&page, "useDevice"), false);
    edit(child(&page, "latitude"), 12.125);
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    // The switch is sent before the position. Its request shows no field because false is the
    // protobuf default, and the position carries the untouched longitude and altitude.
    QCOMPARE(requests(*bench, "Location", "Set"),
             QStringList({"SetLocationConfig", "SetLocation {location { lat: 12.125 lon: 20.25 alt: 300 }}"}));
}

// A receiver's position has more decimals than the fields show: it is read all the same, so after
// switching the device off an edit of one coordinate sends the others as shown.
void TestLocationPanel::livePositionIsRead()
{
    QVERIFY(bench->connectAndLogin("operator"));
    QCOMPARE(service<LocationClientService>(*bench->data)->setLocationConfig(true), 0);
    bench->data->locationModel.onLocation(locationFix(47.39774187, 8.54169732, 408.73712));
    LocationPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    for (const char* name : {"latitude", "longitude", "altitude"}) {
        // Rounding to the shown decimals must not be taken for clamping, which would mark the
        // field "clamped" and block the position.
        QCOMPARE(child(&page, name)->property("valid").toString(), QStringLiteral("true"));
        QVERIFY(child(&page, name)->toolTip().isEmpty());
    }
    // Arrives while the page is open, so updates are checked as well as the first load. Negative
    // latitude and a longitude above 90 are covered too.
    bench->data->locationModel.onLocation(locationFix(-33.85678441, 151.21529674, 58.123456));
    // text() includes the unit. Latitude and longitude round to six decimals, so 151.21529674
    // becomes 151.215297, and altitude rounds to three.
    QCOMPARE(child<QDoubleSpinBox>(&page, "latitude")->text(), QStringLiteral("-33.856784 °"));
    QCOMPARE(child<QDoubleSpinBox>(&page, "longitude")->text(), QStringLiteral("151.215297 °"));
    QCOMPARE(child<QDoubleSpinBox>(&page, "altitude")->text(), QStringLiteral("58.123 m"));
    for (const char* name : {"latitude", "longitude", "altitude"})
        QCOMPARE(child(&page, name)->property("valid").toString(), QStringLiteral("true"));
    bench->controller->clearCalls();
    edit(child(&page, "useDevice"), false);
    edit(child(&page, "latitude"), -33.85);
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "applyButton"));
    QVERIFY2(!seen.shown, qPrintable(seen.errors));
    // The untouched coordinates go out as rounded on the page, 151.215297 and 58.123, not with the
    // decimals of the fix.
    QCOMPARE(requests(*bench, "Location", "Set"),
             QStringList({"SetLocationConfig", "SetLocation {location { lat: -33.85 lon: 151.215297 alt: 58.123 }}"}));
}

// A successful apply does not clear the mark of an edited field, so a second press without a new
// edit sends the same position again.
void TestLocationPanel::marksKeptAfterApply()
{
    QVERIFY(bench->connectAndLogin("operator"));
    bench->data->locationModel.onLocation(locationFix(10.5, 20.25, 300));
    LocationPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    bench->controller->clearCalls();
    edit(child(&page, "altitude"), 250);
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    QCOMPARE(requests(*bench, "Location", "Set"),
             QStringList({"SetLocation {location { lat: 10.5 lon: 20.25 alt: 250 }}",
                          "SetLocation {location { lat: 10.5 lon: 20.25 alt: 250 }}"}));
}

// The source never opens the gate.
void TestLocationPanel::viewerStaysDisabled()
{
    QVERIFY(bench->connectAndLogin("viewer"));
    QCOMPARE(service<LocationClientService>(*bench->data)->setLocationConfig(true), 0);
    LocationPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    // A viewer still sees the true state of the switch.
    QCOMPARE(valuesOf(&page, {"useDevice"}), QStringList({"on"}));
    // Switching off would enable the coordinates for an operator. The slot is called directly
    // because the switch is disabled for a viewer.
    page.onUseDeviceChanged(false);
    QCOMPARE(locationEnabledOf(&page), QStringLiteral("off off off"));
}

void TestLocationPanel::unreadPosition_data()
{
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<QString>("shown");
    // True when the model holds a position but its own read of it fails.
    QTest::addColumn<bool>("readRefused");

    QTest::newRow("no position") << false << 0.0 << "0" << false;
    // A valid fix beyond the limit of the field: 91 is shown as 90.
    QTest::newRow("latitude 91") << true << 91.0 << "90" << false;
    // Held from before; the model's read at the streams' start was refused.
    QTest::newRow("position not read") << true << 10.5 << "10.5" << true;
}

// A position the model does not have, could not read, or one the field clamps, is not sent back
// unchanged.
void TestLocationPanel::unreadPosition()
{
    QFETCH(bool, valid);
    QFETCH(double, latitude);
    QFETCH(QString, shown);
    QFETCH(bool, readRefused);

    QVERIFY(bench->connectAndLogin("operator"));
    bench->data->locationModel.onLocation(locationFix(latitude, 0, 0, valid));
    if (readRefused) {
        scriptRead(*bench, "Location", "GetLocation", 8, grpc::StatusCode::OK, nullptr, -1);
        // Starting the streams makes the model read the location and meet the scripted refusal.
        // The read is asynchronous, so the page is built only after the model reports the position
        // as unread.
        bench->data->clientChannel.startAsyncStreams();
        QTRY_VERIFY_WITH_TIMEOUT(bench->data->locationModel.isLocationUnread(), 10000);
    }
    LocationPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    bench->controller->clearCalls();
    // A refused read does not erase the held value: 10.5 stays on display although it may not be
    // sent.
    QCOMPARE(valuesOf(&page, {"latitude"}), QStringList({shown}));
    // Only a valid position that was read can count as clamped; the other two rows are unread.
    QCOMPARE(child(&page, "latitude")->property("valid").toString(),
             valid && !readRefused ? QStringLiteral("clamped") : QStringLiteral("false"));
    // Touches longitude although the clamped row has its fault in latitude: a sound coordinate
    // must not carry a bad one along.
    touch(child(&page, "longitude"));
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "applyButton"));
    QVERIFY(seen.shown);
    QVERIFY2(seen.errors.startsWith(QStringLiteral("Position: not sent")), qPrintable(seen.errors));
    QCOMPARE(requests(*bench, "Location", "Set"), QStringList());
}

void TestLocationPanel::refusedWrite()
{
    QVERIFY(bench->connectAndLogin("operator"));
    bench->data->locationModel.onLocation(locationFix(10.5, 20.25, 300));
    // Scripted by method name, so the helper serves for a write too; the loads of the page are not
    // affected.
    scriptRead(*bench, "Location", "SetLocation", 4);
    LocationPanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    edit(child(&page, "latitude"), 11);
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "applyButton"));
    QVERIFY(seen.shown);
    // The message is only the heading; the failed items are in seen.errors.
    QCOMPARE(seen.message, QStringLiteral("Failed to set location. The following errors occurred: <br>"));
    // Only the start is compared, as the rest is the text for the refusal.
    QVERIFY2(seen.errors.startsWith(QStringLiteral("Position: ")), qPrintable(seen.errors));
}

NORVEX_ISOLATED_TEST_MAIN(TestLocationPanel)
#include "tst_locationpanel.moc"
