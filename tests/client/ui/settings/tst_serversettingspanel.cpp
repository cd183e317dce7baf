// What every page of controller settings does when it is shown: its reads go out off the GUI
// thread, the page shows what it showed until they land, an edit made meanwhile is kept, and a
// page that goes while its reads are out takes nothing with it.
#include "services/DehydratorClientService.h"
#include "services/FeedClientService.h"
#include "services/LocationClientService.h"
#include "services/SystemClientService.h"
#include "services/TimeClientService.h"
#include "ui/settings/AxisHardwarePanel.h"
#include "ui/settings/AxisMissionPanel.h"
#include "ui/settings/DateTimeHardwarePanel.h"
#include "ui/settings/DehydratorHardwarePanel.h"
#include "ui/settings/FeedHardwarePanel.h"
#include "ui/settings/GeneralHardwarePanel.h"
#include "ui/settings/LocationHardwarePanel.h"
#include "ui/settings/LocationPanel.h"
#include "ui/settings/NetworkPanel.h"
#include "ui/settings/PositionerPanel.h"
#include "ui/settings/StatusMissionPanel.h"
#include "ui/settings/StowHardwarePanel.h"
#include "ui/settings/TrackPanel.h"

#include "SettingsBench.h"
#include "TestMain.h"

#include <QComboBox>
#include <QDateEdit>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace Zelvorin::Norvex::Motion;
using namespace std::chrono_literals;

namespace {

using Reply = std::shared_ptr<const google::protobuf::Message>;
using MakePage = std::function<QWidget*(AppData&)>;
using Prepare = std::function<void(ModelBench&)>;

const std::string MotionEventStream = "/Zelvorin.Norvex.Motion.GrpcService/GetEvents";

std::string methodPath(const char* service, const char* method)
{
    return std::string("/Zelvorin.Norvex.") + service + ".GrpcService/" + method;
}

// The controller answers the next call of the method after `delay`, with `reply` (or the reply
// type's defaults); the double holds the call meanwhile.
void hold(ModelBench& bench, const std::string& method, std::chrono::milliseconds delay, Reply reply = nullptr)
{
    CallScript script;
    script.reply = std::move(reply);
    script.delay = delay;
    script.times = 1;
    bench.controller->script(method, script);
}

Reply networkReply(const char* mac, const char* ip, const char* mask, const char* gateway)
{
    auto reply = std::make_shared<Norvex::System::GetNetworkConfigReply>();
    reply->set_mac(mac);
    reply->set_ip(ip);
    reply->set_netmask(mask);
    reply->set_gateway(gateway);
    return reply;
}

void serveNetwork(ModelBench& bench, Reply reply)
{
    CallScript script;
    script.reply = std::move(reply);
    script.times = 1;
    bench.controller->script(methodPath("System", "GetNetworkConfig"), script);
}

// What a field shows, as text: a choice by its text, a date as ISO 8601, the rest by value.
QString shownText(const QWidget* field)
{
    if (!field)
        return QStringLiteral("missing");
    if (const auto* combo = qobject_cast<const QComboBox*>(field))
        return combo->currentText();
    if (const auto* date = qobject_cast<const QDateEdit*>(field))
        return date->date().toString(Qt::ISODate);
    return fieldValue(field).toString();
}

QString shownText(const QWidget* page, const char* name)
{
    return shownText(child(page, QString::fromLatin1(name)));
}

// A widget by its object name, or by a path of names ("commsTab/applyButton") where a page has
// several of that name.
template <class Widget = QWidget>
Widget* find(const QWidget* page, const char* path)
{
    const QWidget* within = page;
    const QStringList names = QString::fromLatin1(path).split(QLatin1Char('/'));
    for (int index = 0; within && index + 1 < names.size(); ++index)
        within = child(within, names[index]);
    return within ? child<Widget>(within, names.last()) : nullptr;
}

// An operator's edit: a choice picked, a date typed, or a value typed and left.
void operatorEdit(QWidget* field, const QVariant& value)
{
    if (auto* combo = qobject_cast<QComboBox*>(field)) {
        combo->setCurrentIndex(value.toInt());
    } else if (auto* date = qobject_cast<QDateEdit*>(field)) {
        date->setDate(value.toDate());
        emit date->editingFinished();
    } else {
        edit(field, value);
    }
}

// One page as the settings view makes it, and the first read of its load: held by the controller,
// it holds the whole load of that form.
struct PageRow
{
    const char* name;
    MakePage make;
    Prepare preload; // what the controller holds; runs after the held read is scripted
    const char* service;
    const char* held;
    Reply heldReply; // null: the reply type's defaults
    const char* field;
    const char* loaded; // what the field shows once the load landed
};

const std::vector<PageRow>& pageRows()
{
    auto motion = [](ModelBench& bench) { return service<MotionClientService>(*bench.data); };
    auto stow = std::make_shared<GetStowPositionReply>();
    stow->set_az(12.5);
    stow->set_el(88);
    auto useDevice = std::make_shared<Norvex::Location::GetLocationConfigReply>();
    useDevice->set_usedevice(true);
    static const std::vector<PageRow> rows = {
        {"track", [](AppData& data) { return new TrackPanel(data); },
         [](ModelBench& bench) { service<TrackClientService>(*bench.data)->setLoopUpdateRate(50); }, "Track",
         "GetDynamicBwGain", nullptr, "loopUpdateRate", "50"},
        {"axis mission", [](AppData& data) { return new AxisMissionPanel(data, 0); },
         [=](ModelBench& bench) { motion(bench)->setLimit(Az, UserSoftPositionPositive, 170); }, "Motion", "GetOffset",
         nullptr, "softLimitMaximum", "170"},
        {"axis hardware", [](AppData& data) { return new AxisHardwarePanel(data, 1); },
         [=](ModelBench& bench) { motion(bench)->setLimit(El, SystemSoftPositionPositive, 185); }, "Motion", "GetLimit",
         nullptr, "upperLimit", "185"},
        {"status output", [](AppData& data) { return new StatusMissionPanel(data); },
         [](ModelBench& bench) { service<StatusClientService>(*bench.data)->setUdpPort(7000); }, "Status",
         "GetUdpSupportedRates", nullptr, "udpPort", "7000"},
        {"location", [](AppData& data) { return new LocationPanel(data); }, [](ModelBench&) {}, "Location",
         "GetLocationConfig", useDevice, "useDevice", "true"},
        {"dehydrator", [](AppData& data) { return new DehydratorHardwarePanel(data); },
         [](ModelBench& bench) { service<DehydratorClientService>(*bench.data)->setPollRate(12); }, "Dehydrator",
         "GetEnable", nullptr, "pollRate", "12"},
        {"general", [](AppData& data) { return new GeneralHardwarePanel(data); },
         [](ModelBench& bench) { service<SystemClientService>(*bench.data)->setAperture(2.4); }, "System",
         "GetSystemName", nullptr, "aperture", "2.4"},
        {"location hardware", [](AppData& data) { return new LocationHardwarePanel(data); },
         [](ModelBench& bench) {
             service<LocationClientService>(*bench.data)->setDeviceConfig(QStringLiteral("10.0.0.7"), 5000);
         },
         "Location", "GetDeviceEnable", nullptr, "port", "5000"},
        {"network", [](AppData& data) { return new NetworkPanel(data); },
         [](ModelBench& bench) {
             serveNetwork(bench, networkReply("00:11:22:33:44:66", "10.0.0.5", "255.255.0.0", ""));
         },
         "System", "GetNetworkConfig",
         networkReply("00:11:22:33:44:55", "192.168.1.10", "255.255.255.0", "192.168.1.1"), "servoAddress", "10.0.0.5"},
        {"feed", [](AppData& data) { return new FeedHardwarePanel(data, F_Feed1); },
         [](ModelBench& bench) { service<FeedClientService>(*bench.data)->setScanFrequency(F_Feed1, 400); }, "Feed",
         "GetEnable", nullptr, "scanFrequency", "400"},
        {"date and time", [](AppData& data) { return new DateTimeHardwarePanel(data); },
         [](ModelBench& bench) { service<TimeClientService>(*bench.data)->setPtpDomain(4); }, "Time", "GetDateAndTime",
         nullptr, "ptpDomain", "4"},
        // A tab of its own: the parameters land when their reads are in, whatever the other tabs do.
        {"positioner parameters", [](AppData& data) { return new PositionerPanel(data); },
         [=](ModelBench& bench) { motion(bench)->setPositionerParams(El, 60, 3, 35, 6); }, "Motion",
         "GetPositionerParams", nullptr, "elevationRamp", "6"},
        {"stow", [](AppData& data) { return new StowHardwarePanel(data); }, [](ModelBench&) {}, "Motion",
         "GetStowPosition", stow, "stowAzimuth", "12.5"},
    };
    return rows;
}

void addPageRows()
{
    QTest::addColumn<int>("row");
    for (int index = 0; index < int(pageRows().size()); ++index)
        QTest::newRow(pageRows()[index].name) << index;
}

} // namespace

class TestServerSettingsPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestServerSettingsPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showDoesNotWait_data();
    void showDoesNotWait();
    void editDuringALoadIsKept();
    void applyDuringALoadIsKept();
    void announcedDuringALoadIsKept();
    void pageGoneWhileLoading_data();
    void pageGoneWhileLoading();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestServerSettingsPanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestServerSettingsPanel::init()
{
    bench = settingsBench();
    bench->addService<SystemClientService>();
    bench->addService<TimeClientService>();
    bench->addService<DehydratorClientService>();
    bench->addService<LocationClientService>();
    bench->addService<FeedClientService>();
    QVERIFY(bench->connectAndLogin("factory"));
}

void TestServerSettingsPanel::cleanup()
{
    bench.reset();
}

void TestServerSettingsPanel::showDoesNotWait_data()
{
    addPageRows();
}

// show() returns while the controller still holds the page's read; the field shows what it did
// before, and the controller's value once the load landed.
void TestServerSettingsPanel::showDoesNotWait()
{
    QFETCH(int, row);
    const PageRow& page = pageRows()[row];
    const std::string held = methodPath(page.service, page.held);
    hold(*bench, held, 2s, page.heldReply);
    page.preload(*bench);
    std::unique_ptr<QWidget> panel(page.make(*bench->data));
    const QString before = shownText(panel.get(), page.field);
    QVERIFY2(before != QLatin1String(page.loaded), qPrintable(before));

    panel->show();
    QVERIFY(bench->controller->waitForCalls(held, 1, ModelBench::Timeout));
    QCOMPARE(shownText(panel.get(), page.field), before);
    QVERIFY(pendingLoads(panel.get()) > 0);

    QTRY_COMPARE_WITH_TIMEOUT(shownText(panel.get(), page.field), QString::fromLatin1(page.loaded), 15000);
    QVERIFY(loadsSettled(panel.get()));
    QCOMPARE(shownText(panel.get(), page.field), QString::fromLatin1(page.loaded));
}

// The operator edits a page shown again while its load is out: once the load lands, the edited
// field keeps the operator's value and its mark (Apply sends it), the others show what the
// controller holds now.
void TestServerSettingsPanel::editDuringALoadIsKept()
{
    auto portAndAddress = std::make_shared<GetPositionerCommSettingsReply>();
    portAndAddress->set_ip("192.168.1.21");
    portAndAddress->set_port(4001);
    auto motion = [](ModelBench& b) { return service<MotionClientService>(*b.data); };
    auto track = [](ModelBench& b) { return service<TrackClientService>(*b.data); };
    auto system = [](ModelBench& b) { return service<SystemClientService>(*b.data); };
    auto status = [](ModelBench& b) { return service<StatusClientService>(*b.data); };
    auto location = [](ModelBench& b) { return service<LocationClientService>(*b.data); };
    auto feeds = [](ModelBench& b) { return service<FeedClientService>(*b.data); };
    auto time = [](ModelBench& b) { return service<TimeClientService>(*b.data); };
    struct Row
    {
        const char* name;
        MakePage make;
        Prepare preload; // before the page is first shown
        Prepare change;  // then: what the late load reads; runs after the held read is scripted
        const char* service;
        const char* held;
        Reply heldReply;
        const char* edited;
        QVariant value;
        const char* editedShown;
        const char* loaded;
        const char* loadedShown;
        const char* apply; // the button that sends the edit; null: not pressed
        QStringList sent;  // the service's setters it sends
    };
    // clang-format off
    const Row rows[] = {
        // The field whose own read is held.
        {"track", [](AppData& data) { return new TrackPanel(data); },
         [=](ModelBench& b) {
             track(b)->setDynamicBnGain(2.5);
             track(b)->setLoopUpdateRate(50);
         },
         [=](ModelBench& b) { track(b)->setLoopUpdateRate(60); }, "Track", "GetDynamicBwGain", nullptr,
         "dynamicBwGain", 7.5, "7.5", "loopUpdateRate", "60", "applyButton", {"SetDynamicBwGain {gain: 7.5}"}},
        {"general", [](AppData& data) { return new GeneralHardwarePanel(data); },
         [=](ModelBench& b) {
             system(b)->setSystemName(QStringLiteral("Site 4"));
             system(b)->setAperture(2.4);
         },
         [=](ModelBench& b) { system(b)->setAperture(3.1); }, "System", "GetSystemName", nullptr, "systemName",
         QStringLiteral("Ridge 2"), "Ridge 2", "aperture", "3.1", "applyButton",
         {"SetSystemName {name: \"Ridge 2\"}"}},
        // Pages that write a field themselves: a masked address, the offered rates, the devices.
        {"network", [](AppData& data) { return new NetworkPanel(data); },
         [](ModelBench& b) {
             serveNetwork(b, networkReply("00:11:22:33:44:55", "192.168.1.10", "255.255.255.0", "192.168.1.1"));
             serveNetwork(b, networkReply("00:11:22:33:44:66", "10.0.0.5", "255.255.0.0", ""));
         },
         [](ModelBench& b) { serveNetwork(b, networkReply("00:11:22:33:44:66", "10.0.0.6", "255.255.0.0", "")); },
         "System", "GetNetworkConfig",
         networkReply("00:11:22:33:44:55", "192.168.1.10", "255.255.255.0", "192.168.1.1"), "wanGateway",
         QStringLiteral("192.168.1.254"), "192.168.1.254", "servoAddress", "10.0.0.6", nullptr, {}},
        {"status output", [](AppData& data) { return new StatusMissionPanel(data); },
         [=](ModelBench& b) {
             auto offered = std::make_shared<Norvex::Status::GetUdpSupportedRatesReply>();
             for (const int rate : {10, 50, 100})
                 offered->add_rate(rate);
             scriptRead(b, "Status", "GetUdpSupportedRates", 0, grpc::StatusCode::OK, offered, -1);
             status(b)->setUdpRate(50);
             status(b)->setUdpPort(7000);
         },
         [=](ModelBench& b) { status(b)->setUdpPort(7100); }, "Status", "GetUdpEnable", nullptr, "udpRate", 2,
         "100 Hz", "udpPort", "7100", "applyButton", {"SetUdpRate {rate: 100}"}},
        {"location hardware", [](AppData& data) { return new LocationHardwarePanel(data); },
         [=](ModelBench& b) {
             std::vector<Reply> devices;
             for (const auto& [id, name] : {std::pair{"1", "Alpha GPS"}, std::pair{"2", "Beta INS"},
                                            std::pair{"3", "Gamma IMU"}}) {
                 auto device = std::make_shared<Norvex::Location::GetSupportedDevicesReply>();
                 device->set_id(id);
                 device->set_name(name);
                 devices.push_back(device);
             }
             b.controller->setStreamItems(methodPath("Location", "GetSupportedDevices"), devices);
             location(b)->setDevice(QStringLiteral("2"));
             location(b)->setDeviceConfig(QStringLiteral("10.0.0.7"), 5000);
         },
         [=](ModelBench& b) { location(b)->setDeviceConfig(QStringLiteral("10.0.0.8"), 5001); }, "Location",
         "GetDeviceEnable", nullptr, "device", 2, "Gamma IMU", "port", "5001", "applyButton",
         {"SetDevice {id: \"3\"}"}},
        // The clock the page sets itself.
        {"date and time", [](AppData& data) { return new DateTimeHardwarePanel(data); },
         [=](ModelBench& b) { time(b)->setPtpDomain(4); }, [=](ModelBench& b) { time(b)->setPtpDomain(5); }, "Time",
         "GetDateAndTime", nullptr, "date", QDate(2031, 6, 1), "2031-06-01", "ptpDomain", "5", nullptr, {}},
        // A choice the page lays itself out by.
        {"feed", [](AppData& data) { return new FeedHardwarePanel(data, F_Feed1); },
         [=](ModelBench& b) {
             feeds(b)->setType(F_Feed1, FT_Zelvorin_Escan);
             feeds(b)->setScanFrequency(F_Feed1, 400);
         },
         [=](ModelBench& b) { feeds(b)->setScanFrequency(F_Feed1, 500); }, "Feed", "GetEnable", nullptr, "type", 2,
         "Conical Scan", "scanFrequency", "500", "applyButton", {"SetType {type: FT_Conical_Scan}"}},
        // The first tab's form; its two fields come from the one read held.
        {"positioner", [](AppData& data) { return new PositionerPanel(data); },
         [=](ModelBench& b) { motion(b)->setPositionerCommSettings(QStringLiteral("192.168.1.20"), 4000); },
         [](ModelBench&) {}, "Motion", "GetPositionerCommSettings", portAndAddress, "port", 4002, "4002", "address",
         "192.168.1.21", "commsTab/applyButton", {"SetPositionerCommSettings {ip: \"192.168.1.21\" port: 4002}"}},
    };
    // clang-format on
    for (const Row& row : rows) {
        row.preload(*bench);
        std::unique_ptr<QWidget> page(row.make(*bench->data));
        // No field holds the focus once the window is active, so none is marked by losing it.
        find(page.get(), row.apply ? row.apply : "applyButton")->setFocus();
        page->show();
        QVERIFY2(loadsSettled(page.get()), row.name);
        page->hide();

        const std::string held = methodPath(row.service, row.held);
        hold(*bench, held, 2s, row.heldReply);
        row.change(*bench);
        bench->controller->clearCalls();
        page->show();
        QVERIFY2(bench->controller->waitForCalls(held, 1, ModelBench::Timeout), row.name);
        QVERIFY2(pendingLoads(page.get()) > 0, row.name);
        operatorEdit(child(page.get(), QString::fromLatin1(row.edited)), row.value);
        QVERIFY2(loadsSettled(page.get(), 15000), row.name);

        const QStringList fields = {shownText(page.get(), row.edited), shownText(page.get(), row.loaded)};
        QVERIFY2(fields == QStringList({row.editedShown, row.loadedShown}),
                 qPrintable(QStringLiteral("%1: %2").arg(row.name, fields.join(QStringLiteral(", ")))));
        if (row.apply) {
            const ErrorSeen seen = applyAndRead(find<QPushButton>(page.get(), row.apply));
            QVERIFY2(!seen.shown, qPrintable(seen.errors));
            const QStringList sent = requests(*bench, row.service, "Set");
            QVERIFY2(sent == row.sent,
                     qPrintable(QStringLiteral("%1: %2").arg(row.name, sent.join(QStringLiteral(", ")))));
        }
        page.reset();
        bench->controller->clearScripts();
    }
}

// Applied while the load is out: the controller holds what the field shows, and the late load,
// read before, does not take it back.
void TestServerSettingsPanel::applyDuringALoadIsKept()
{
    const auto track = service<TrackClientService>(*bench->data);
    QCOMPARE(track->setDynamicBnGain(2.5), 0);
    TrackPanel page(*bench->data);
    child(&page, QStringLiteral("applyButton"))->setFocus();
    page.show();
    QVERIFY(loadsSettled(&page));
    page.hide();

    const std::string held = methodPath("Track", "GetDynamicBwGain");
    auto stale = std::make_shared<Norvex::Track::GetDynamicBwGainReply>();
    stale->set_gain(2.5);
    hold(*bench, held, 2s, stale);
    bench->controller->clearCalls();
    page.show();
    QVERIFY(bench->controller->waitForCalls(held, 1, ModelBench::Timeout));
    edit(child(&page, QStringLiteral("dynamicBwGain")), 7.5);
    QVERIFY(!applyAndRead(child<QPushButton>(&page, QStringLiteral("applyButton"))).shown);
    QCOMPARE(requests(*bench, "Track", "Set"), QStringList({"SetDynamicBwGain {gain: 7.5}"}));
    QVERIFY(pendingLoads(&page) > 0);

    QVERIFY(loadsSettled(&page, 15000));
    QCOMPARE(shownText(&page, "dynamicBwGain"), QStringLiteral("7.5"));
    QCOMPARE(child(&page, QStringLiteral("dynamicBwGain"))->property("valid").toString(), QStringLiteral("true"));
    // Sent once: nothing is marked any more.
    bench->controller->clearCalls();
    QVERIFY(!applyAndRead(child<QPushButton>(&page, QStringLiteral("applyButton"))).shown);
    QCOMPARE(requests(*bench, "Track", "Set"), QStringList());
}

// A value the controller announces while the page's load is out is newer than what the load
// read; whichever lands first, the page ends showing the announced one, and it is no edit.
void TestServerSettingsPanel::announcedDuringALoadIsKept()
{
    struct Row
    {
        const char* name;
        MakePage make;
        const char* held;
        Event event;
        const char* field;
        const char* announced;
    };
    Event limit;
    limit.mutable_limit()->set_axis(Az);
    limit.mutable_limit()->set_type(SystemSoftPositionPositive);
    limit.mutable_limit()->set_value(175);
    Event stow;
    stow.mutable_stow()->set_az(20);
    stow.mutable_stow()->set_el(80);
    const Row rows[] = {
        {"axis hardware", [](AppData& data) { return new AxisHardwarePanel(data, 0); }, "GetLimit", limit, "upperLimit",
         "175"},
        {"stow", [](AppData& data) { return new StowHardwarePanel(data); }, "GetStowPosition", stow, "stowAzimuth",
         "20"},
    };
    const auto motion = service<MotionClientService>(*bench->data);
    QCOMPARE(motion->setLimit(Az, SystemSoftPositionPositive, 185), 0);
    QCOMPARE(motion->setStowPosition(12.5, 88), 0);
    QVERIFY(bench->startStreams(MotionEventStream));
    for (const Row& row : rows) {
        std::unique_ptr<QWidget> page(row.make(*bench->data));
        if (QWidget* apply = child(page.get(), QStringLiteral("applyButton")))
            apply->setFocus();
        page->show();
        QVERIFY2(loadsSettled(page.get()), row.name);
        page->hide();

        const std::string held = methodPath("Motion", row.held);
        hold(*bench, held, 2s);
        page->show();
        QVERIFY2(bench->controller->waitForCalls(held, 1, ModelBench::Timeout), row.name);
        QVERIFY2(pendingLoads(page.get()) > 0, row.name);
        QCOMPARE(bench->controller->push(MotionEventStream, row.event), 1);
        QTRY_COMPARE(shownText(page.get(), row.field), QString::fromLatin1(row.announced));
        QVERIFY2(loadsSettled(page.get(), 15000), row.name);
        QCOMPARE(shownText(page.get(), row.field), QString::fromLatin1(row.announced));
        if (auto* apply = child<QPushButton>(page.get(), QStringLiteral("applyButton"))) {
            bench->controller->clearCalls();
            QVERIFY(!applyAndRead(apply).shown);
            QCOMPARE(requests(*bench, "Motion", "Set"), QStringList());
        }
    }
}

void TestServerSettingsPanel::pageGoneWhileLoading_data()
{
    addPageRows();
}

// The page goes while the controller holds its read: the read is ended then, not left to run
// out its deadline, and nothing lands on what is gone.
void TestServerSettingsPanel::pageGoneWhileLoading()
{
    QFETCH(int, row);
    const PageRow& page = pageRows()[row];
    // A read left to run would hold its thread far longer than the wait below.
    bench->data->clientChannel.watch()->setLimits({std::chrono::milliseconds(120000)});
    const std::string held = methodPath(page.service, page.held);
    CallScript silent;
    silent.neverAnswer = true;
    silent.times = 1;
    bench->controller->script(held, silent);
    page.preload(*bench);
    auto* panel = page.make(*bench->data);
    panel->show();
    QVERIFY(bench->controller->waitForCalls(held, 1, ModelBench::Timeout));
    QVERIFY(pendingLoads(panel) > 0);
    delete panel;
    QTRY_VERIFY_WITH_TIMEOUT(bench->data->tasks.waitForDone(0), 60000);
    // What the ended load's thread posted, if anything, finds nobody.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

NORVEX_ISOLATED_TEST_MAIN(TestServerSettingsPanel)
#include "tst_serversettingspanel.moc"
