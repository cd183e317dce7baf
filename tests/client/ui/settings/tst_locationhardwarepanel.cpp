/*
 * Drives the location hardware settings page against a scripted controller and checks both what
 * the widgets show and which requests go out. Each case gets its own bench and logs in before
 * building the page, since the role decides what can be edited. Cases that need values put them
 * into the controller first, because the page reads them when it is shown. The call record is
 * cleared after that setup, so the later lists of Set requests hold the page's own writes alone.
 */
#include "ui/settings/LocationHardwarePanel.h"

#include "services/LocationClientService.h"

#include "SettingsBench.h"
#include "TestMain.h"

#include <QComboBox>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// The order counts: the enabled column in gates_data() is compared as one string built in this
// order.
const QStringList LocationHardwareFields = {"enable", "device", "address", "port", "offset"};

// Keeps one slot per field, with a dash for a disabled one, so a failed comparison tells which
// field is wrong. An admin gives "- - - - offset".
QString locationHardwareEnabledOf(const QWidget* page)
{
    QStringList result;
    for (const QString& name : LocationHardwareFields)
        result << (child(page, name)->isEnabled() ? name : QStringLiteral("-"));
    return result.join(QLatin1Char(' '));
}

// Devices served out of identifier order.
void serveDevices(ModelBench& bench)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    // Arrival order 3, 1, 2 differs from the expected 1, 2, 3, so a page that merely appended
    // entries would fail.
    for (const auto& [id, name] :
         {std::pair{"3", "Gamma IMU"}, std::pair{"1", "Alpha GPS"}, std::pair{"2", "Beta INS"}}) {
        // A new message for each entry: the list holds shared pointers, and one reused object
        // would make all three entries the last device.
        auto item = std::make_shared<Norvex::Location::GetSupportedDevicesReply>();
        item->set_id(id);
        item->set_name(name);
        items.push_back(item);
    }
    bench.controller->setStreamItems("/Zelvorin.Norvex.Location.GrpcService/GetSupportedDevices", items);
}

// Joins each entry's stored id and its label, as in "1=Alpha GPS", so one comparison covers the
// sorting and the pairing of id with name.
QStringList devicesOf(const QWidget* page)
{
    QStringList result;
    const auto* combo = child<QComboBox>(page, "device");
    for (int i = 0; i < combo->count(); ++i)
        result << combo->itemData(i).toString() + QLatin1Char('=') + combo->itemText(i);
    return result;
}

} // namespace

class TestLocationHardwarePanel : public QObject
{
    Q_OBJECT

public:
    explicit TestLocationHardwarePanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gates_data();
    void gates();
    void loadsAndSendsInOrder();
    void portOnlySendsAddressAndPort();
    void unreadValuesAreNotWrittenBack_data();
    void unreadValuesAreNotWrittenBack();

private:
    void preload();

    // Empty when the tests may run, otherwise the reason shown for skipping them.
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestLocationHardwarePanel::initTestCase()
{
    // A skip in initTestCase() makes Qt Test skip all test functions of the class, not just this
    // one.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestLocationHardwarePanel::init()
{
    // Qt Test calls init() before each data row as well, so no row sees values or recorded calls
    // of another.
    bench = settingsBench();
    bench->addService<LocationClientService>();
}

void TestLocationHardwarePanel::cleanup()
{
    // The pages are locals of the test functions and are gone by now, so none outlives the data it
    // refers to.
    bench.reset();
}

// Needs a logged-in bench. The values are picked to be told apart from start values: id 2 is not
// the first entry, and port 5000 is not the 1024 shown after a failed read.
void TestLocationHardwarePanel::preload()
{
    const auto location = service<LocationClientService>(*bench->data);
    QCOMPARE(location->setDeviceEnable(true), 0);
    QCOMPARE(location->setDevice(QStringLiteral("2")), 0);
    QCOMPARE(location->setDeviceConfig(QStringLiteral("10.0.0.7"), 5000), 0);
    QCOMPARE(location->setDeviceOffset(12.5), 0);
    serveDevices(*bench);
    // Without this the four writes above would head every list of Set requests compared later.
    bench->controller->clearCalls();
}

void TestLocationHardwarePanel::gates_data()
{
    // The user column is a login name; a notice of "-" stands for a page without a notice label.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<bool>("apply");

    const QString all = QStringLiteral(
        "<b><font color='#FF0000'>You do not have permission to edit or change location hardware settings.</font></b>");
    const QString some = QStringLiteral("<b><font color='#FF0000'>You do not have permission to edit or change some "
                                        "location hardware settings.</font></b>");
    // clang-format off
    QTest::newRow("invalid") << "invalid" << all << "- - - - -" << false;
    QTest::newRow("view") << "viewer" << all << "- - - - -" << false;
    QTest::newRow("operate") << "operator" << all << "- - - - -" << false;
    // The one partly open role: offset can be edited, so the apply button is shown along with the
    // notice about some settings.
    QTest::newRow("admin") << "admin" << some << "- - - - offset" << true;
    QTest::newRow("factory") << "factory" << "-" << "enable device address port offset" << true;
    QTest::newRow("role 7") << "odd" << all << "- - - - -" << false;
    // clang-format on
}

void TestLocationHardwarePanel::gates()
{
    QFETCH(QString, user);
    QFETCH(QString, notice);
    QFETCH(QString, enabled);
    QFETCH(bool, apply);

    QVERIFY(bench->connectAndLogin(user));
    LocationHardwarePanel page(*bench->data);
    const QLabel* label = child<QLabel>(&page, "notice");
    QCOMPARE(label ? label->text() : QStringLiteral("-"), notice);
    QCOMPARE(locationHardwareEnabledOf(&page), enabled);
    // The page is never shown here, so isVisible() would be false for every child; isHidden()
    // tells whether the button itself was hidden.
    QCOMPARE(!child(&page, "applyButton")->isHidden(), apply);
}

void TestLocationHardwarePanel::loadsAndSendsInOrder()
{
    QVERIFY(bench->connectAndLogin("factory"));
    preload();
    LocationHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    // The list of devices is asked for first, then the four values in the order of the fields.
    QCOMPARE(requests(*bench, "Location", "Get"), QStringList({"GetSupportedDevices", "GetDeviceEnable", "GetDevice",
                                                               "GetDeviceConfig", "GetDeviceOffset"}));
    QCOMPARE(devicesOf(&page), QStringList({"1=Alpha GPS", "2=Beta INS", "3=Gamma IMU"}));
    // The preloaded id 2 has to be matched by id after sorting, which puts it at index 1.
    QCOMPARE(child<QComboBox>(&page, "device")->currentText(), QStringLiteral("Beta INS"));
    QCOMPARE(valuesOf(&page, {"enable", "address", "port", "offset"}), QStringList({"on", "10.0.0.7", "5000", "12.5"}));

    // The edits run from the last field to the first, so the request order checked below can only
    // come from the page and not from the order of editing.
    edit(child(&page, "offset"), -20);
    edit(child(&page, "address"), QStringLiteral("10.0.0.8"));
    child<QComboBox>(&page, "device")->setCurrentIndex(2);
    edit(child(&page, "enable"), false);
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    // The address edit takes the unchanged port 5000 along, as both travel in one request.
    // SetDeviceEnable has no field text because false is the protobuf default and is not printed.
    QCOMPARE(requests(*bench, "Location", "Set"),
             QStringList({"SetDeviceEnable", "SetDevice {id: \"3\"}", "SetDeviceConfig {ip: \"10.0.0.8\" port: 5000}",
                          "SetDeviceOffset {offset: -20}"}));

    // Read at every load: a device the controller added shows on the next showing.
    page.hide();
    page.show();
    QVERIFY(loadsSettled(&page));
    // The list is refilled on the second showing: appending to the old entries would give six.
    QCOMPARE(devicesOf(&page).size(), 3);
}

void TestLocationHardwarePanel::portOnlySendsAddressAndPort()
{
    QVERIFY(bench->connectAndLogin("factory"));
    preload();
    LocationHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    edit(child(&page, "port"), 5001);
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    // One edited field leads to one request; enable, device and offset were not touched and are
    // absent.
    QCOMPARE(requests(*bench, "Location", "Set"), QStringList({"SetDeviceConfig {ip: \"10.0.0.7\" port: 5001}"}));
}

void TestLocationHardwarePanel::unreadValuesAreNotWrittenBack_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("field");
    // What the widget displays after the bad read: its start value, the nearest limit (80 becomes
    // 1024, 400 becomes 360), or the first entry for an unknown id.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("line");

    // clang-format off
    QTest::newRow("config refused") << "config refused" << "port" << "1024" << "Configurateion not sent";
    QTest::newRow("port 80") << "port 80" << "port" << "1024" << "Configurateion not sent";
    QTest::newRow("offset refused") << "offset refused" << "offset" << "0" << "Offset not sent";
    QTest::newRow("offset 400") << "offset 400" << "offset" << "360" << "Offset not sent";
    QTest::newRow("device unknown") << "device unknown" << "device" << "Alpha GPS" << "Intalled Device not sent";
    // clang-format on
}

// Start values and clamped reads never go back unchanged: SetDeviceConfig("", 1024) and offset 0
// are what a failed read would otherwise write.
void TestLocationHardwarePanel::unreadValuesAreNotWrittenBack()
{
    QFETCH(QString, fault);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    QFETCH(QString, line);

    QVERIFY(bench->connectAndLogin("factory"));
    // Good values go in first, so the fault set up below is the only thing wrong in the row.
    preload();
    const auto location = service<LocationClientService>(*bench->data);
    if (fault == QLatin1String("config refused"))
        scriptRead(*bench, "Location", "GetDeviceConfig", 0, grpc::StatusCode::UNAVAILABLE);
    else if (fault == QLatin1String("port 80"))
        QCOMPARE(location->setDeviceConfig(QStringLiteral("10.0.0.7"), 80), 0);
    else if (fault == QLatin1String("offset refused"))
        scriptRead(*bench, "Location", "GetDeviceOffset", 10);
    else if (fault == QLatin1String("offset 400"))
        QCOMPARE(location->setDeviceOffset(400), 0);
    else
        QCOMPARE(location->setDevice(QStringLiteral("9")), 0);
    // Three of the faults are made by one more Set call, which must not count as the page's.
    bench->controller->clearCalls();
    LocationHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    QWidget* target = child(&page, field);
    // A value outside the field's range is marked as clamped, not as unread.
    const bool clamped = fault == QLatin1String("port 80") || fault == QLatin1String("offset 400");
    QCOMPARE(target->property("valid").toString(), clamped ? QStringLiteral("clamped") : QStringLiteral("false"));
    // Setting a combo box to its current index emits nothing. Going to 1 and back to 0 signals a
    // change yet ends on the entry shown, so the value is touched but not altered.
    if (auto* combo = qobject_cast<QComboBox*>(target)) {
        QCOMPARE(combo->currentText(), shown);
        combo->setCurrentIndex(1);
        combo->setCurrentIndex(0);
    } else {
        QCOMPARE(valuesOf(&page, {field}), QStringList({shown}));
        touch(target);
    }
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "applyButton"));
    QVERIFY(seen.shown);
    QVERIFY2(seen.errors.contains(line), qPrintable(seen.errors));
    // The error alone is not enough: no Set request of any kind may have left.
    QCOMPARE(requests(*bench, "Location", "Set"), QStringList());
}

// The class is declared in a source file, so the moc output has to be included here, after the
// declaration.
NORVEX_ISOLATED_TEST_MAIN(TestLocationHardwarePanel)
#include "tst_locationhardwarepanel.moc"
