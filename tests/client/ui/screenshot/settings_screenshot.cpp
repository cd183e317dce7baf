// Renders the settings dialog at each page built so far, logged in as an operator, against the
// controller double into PNGs for the docs; the hardware pages a second time as a factory user,
// who may edit them; and a page as a viewer sees it, read-only.
#include "services/DehydratorClientService.h"
#include "services/FeedClientService.h"
#include "services/LocationClientService.h"
#include "services/MotionClientService.h"
#include "services/ReceiverClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "services/TimeClientService.h"
#include "services/TrackClientService.h"
#include "ui/settings/NetworkPanel.h"
#include "ui/settings/ReceiverMissionPanel.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/widgets/ErrorDialog.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QTimeZone>

#include <tuple>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace Zelvorin::Norvex::Motion;

namespace {

// The stream main waits for before it loads any settings.
const std::string StatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";

// Always returns 1, so main can print the reason and exit with a failure code in one statement.
int fail(const QString& why)
{
    QTextStream(stderr) << why << Qt::endl;
    return 1;
}

// An unreadable theme gives an empty string, so the pages are then drawn unstyled and the run goes
// on.
QString styleSheet()
{
    QFile file(QStringLiteral(":/themes/standard/standard.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Settings a controller in service would hold.
void preload(MotionClientService& motion, TrackClientService& track)
{
    track.setDynamicBnGain(2.5);
    track.setDynamicBnThreshold(0.5);
    track.setDynamicCurve(-3, 0.25, 7);
    track.setDynamicBnRange(0.5, 20);
    track.setDynamicEstimateSmoothing(12);
    track.setErrorFilterLength(8);
    track.setScmHighPassFilterEnable(true);
    track.setLoopUpdateRate(50);
    // One pass per axis, with el picking the elevation value. The user's range lies inside the
    // system's: -270 to 270 within -300 to 300 for azimuth, -5 to 185 within -10 to 190 for
    // elevation. The axis velocities, 15 and 8, likewise stay below the system's 20 and 10. Keep
    // that nesting when changing a number.
    for (Axis axis : {Az, El}) {
        const bool el = axis == El;
        motion.setOffset(axis, el ? 0.35 : -1.2);
        motion.setUserPositionLimitsEnable(axis, true);
        motion.setLimit(axis, UserSoftPositionNegative, el ? -5 : -270);
        motion.setLimit(axis, UserSoftPositionPositive, el ? 185 : 270);
        motion.setLimit(axis, SystemMaxVelocity, el ? 10 : 20);
        motion.setLimit(axis, SystemMaxAccel, 10);
        motion.setLimit(axis, SystemMaxDecel, 10);
        motion.setLimit(axis, AxisMaxVelocity, el ? 8 : 15);
        motion.setLimit(axis, AxisMaxAccel, 5);
        motion.setLimit(axis, AxisMaxDecel, 5);
        motion.setLimit(axis, SystemSoftPositionNegative, el ? -10 : -300);
        motion.setLimit(axis, SystemSoftPositionPositive, el ? 190 : 300);
        motion.setSystemPositionLimitsEnable(axis, true);
        motion.setPositionerParams(axis, 50, 2, 30, 5);
        motion.setPositionerPid(axis, 2.5, 0.1, 0.5, 1);
    }
    motion.setStowPosition(10, 95);
    motion.setPositionerCommSettings(QStringLiteral("192.168.10.20"), 10001);
}

// Declared here because preloadHardware() calls it ahead of its definition.
void serveNetworks(ModelBench& bench);

// The hardware pages' settings: name, clock, dehydrator, GPS/IMU device, networks.
void preloadHardware(ModelBench& bench, SystemClientService& system, TimeClientService& time,
                     DehydratorClientService& dehydrator, LocationClientService& location)
{
    system.setSystemName(QStringLiteral("Zelvorin KMRB North"));
    system.setSystemType(Norvex::System::ST_AutoTracking);
    system.setAperture(2.4);
    // Built in UTC, so the value does not depend on the time zone of the machine that makes the
    // pictures: 09:30 on 1 June 2024 is 1717234200 seconds since the epoch.
    time.setDateAndTime(QDateTime(QDate(2024, 6, 1), QTime(9, 30), QTimeZone::utc()).toSecsSinceEpoch());
    time.setPtpDomain(4);
    auto servers = std::make_shared<Norvex::Time::GetNtpServersReply>();
    for (const char* name : {"0.pool.ntp.org", "1.pool.ntp.org", "192.168.10.1"})
        servers->add_server(name);
    CallScript list;
    list.reply = servers;
    list.times = -1;
    bench.controller->script("/Zelvorin.Norvex.Time.GrpcService/GetNtpServers", list);
    dehydrator.setEnable(true);
    dehydrator.setIpAddress(QStringLiteral("192.168.10.50"));
    dehydrator.setSnmpCommunity(QStringLiteral("public"));
    dehydrator.setPollRate(10);
    std::vector<std::shared_ptr<const google::protobuf::Message>> devices;
    for (const auto& [id, name] : {std::pair{"1", "GNSS Compass"}, std::pair{"2", "Inertial Navigation Unit"}}) {
        auto device = std::make_shared<Norvex::Location::GetSupportedDevicesReply>();
        device->set_id(id);
        device->set_name(name);
        devices.push_back(device);
    }
    // The list has to contain the id chosen by setDevice() below: "2" is the Inertial Navigation
    // Unit.
    bench.controller->setStreamItems("/Zelvorin.Norvex.Location.GrpcService/GetSupportedDevices", devices);
    location.setDeviceEnable(true);
    location.setDevice(QStringLiteral("2"));
    location.setDeviceConfig(QStringLiteral("192.168.10.60"), 4001);
    location.setDeviceOffset(-1.5);
    location.setLocationConfig(false);
    Norvex::Location::Location site;
    site.set_deviceconnected(true);
    site.set_posvalid(true);
    site.mutable_pos()->set_lat(48.137154);
    site.mutable_pos()->set_lon(11.576124);
    site.mutable_pos()->set_alt(519.5);
    // Given straight to the model, so the position is there at once without passing through the
    // location stream.
    bench.data->locationModel.onLocation(site);
    // Covers the first visit to the network page only; main calls it again before the second.
    serveNetworks(bench);
}

// The two networks' addresses, for one show of the network page.
void serveNetworks(ModelBench& bench)
{
    // Builds a complete one-use script, so each call below answers a single read.
    const auto network = [](const char* mac, const char* ip, const char* mask, const char* gateway) {
        auto reply = std::make_shared<Norvex::System::GetNetworkConfigReply>();
        reply->set_mac(mac);
        reply->set_ip(ip);
        reply->set_netmask(mask);
        reply->set_gateway(gateway);
        CallScript script;
        script.reply = reply;
        script.times = 1;
        return script;
    };
    const std::string read = "/Zelvorin.Norvex.System.GrpcService/GetNetworkConfig";
    bench.controller->script(read, network("00:1b:c5:0a:31:10", "192.168.10.20", "255.255.255.0", "192.168.10.1"));
    bench.controller->script(read, network("00:1b:c5:0a:31:11", "10.10.0.2", "255.255.0.0", ""));
}

// Feed 0 as a dual-channel monopulse feed with its band table; a band of another feed that the
// page leaves out.
void preloadFeed(ModelBench& bench, FeedClientService& feed)
{
    feed.setEnable(F_Feed1, true);
    feed.setType(F_Feed1, FT_Zelvorin_Escan);
    feed.setMode(F_Feed1, Norvex::Feed::M_Normal);
    feed.setScanFrequency(F_Feed1, 500);
    feed.setLinesSwap(F_Feed1, false);
    feed.setLineInvert(F_Feed1, 0, false);
    feed.setLineInvert(F_Feed1, 1, true);
    // The rows are in neither id nor frequency order, so the controller's order differs from both.
    // The two L-Band rows meet at 1535, where one ends and the other begins.
    const struct
    {
        const char* id;
        Feed feed;
        const char* name;
        double min, max, beamwidth, gainAz, gainEl, alignment, shear;
    } bands[] = {
        {"b3", F_Feed1, "C-Band", 4400, 5250, 1.1, 1.35, 1.4, 2.5, 0.1},
        {"b1", F_Feed1, "L-Band Lower", 1435, 1535, 3.2, 0.95, 0.97, -1.5, 0},
        {"b2", F_Feed1, "S-Band", 2200, 2400, 2.1, 1.12, 1.08, 0.75, -0.2},
        {"b4", F_Feed1, "L-Band Upper", 1535, 1850, 2.9, 0.98, 1.01, -1.25, 0},
        {"b5", F_Feed2, "P-Band", 400, 450, 12, 1, 1, 0, 0},
    };
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (const auto& band : bands) {
        auto item = std::make_shared<Norvex::Feed::GetFrequencyBandsReply>();
        item->set_id(band.id);
        item->set_feed(band.feed);
        item->set_name(band.name);
        item->set_min(band.min);
        item->set_max(band.max);
        item->set_beamwidth(band.beamwidth);
        item->set_detectorgainaz(band.gainAz);
        item->set_detectorgainel(band.gainEl);
        item->set_alignmentangle(band.alignment);
        item->set_shearangle(band.shear);
        items.push_back(item);
    }
    bench.controller->setStreamItems("/Zelvorin.Norvex.Feed.GrpcService/GetFrequencyBands", items);
    // The streams are already running when main gets here, so the model is told to load by hand.
    // The items have to be set first, since this call is what fetches them.
    bench.data->frequencyBandModel.load();
}

// The UDP status output: on, to a monitoring host, at one of the rates the controller offers.
void preloadStatusOutput(ModelBench& bench, StatusClientService& status)
{
    status.setUdpEnable(true);
    status.setUdpIpAddress(QStringLiteral("192.168.10.99"));
    status.setUdpPort(6535);
    // Has to be one of the rates offered below; 50 is the fourth of the five.
    status.setUdpRate(50);
    status.setUdpEndian(true);
    auto rates = std::make_shared<Norvex::Status::GetUdpSupportedRatesReply>();
    for (const int rate : {1, 10, 20, 50, 100})
        rates->add_rate(rate);
    CallScript offered;
    offered.reply = rates;
    offered.times = -1;
    bench.controller->script("/Zelvorin.Norvex.Status.GrpcService/GetUdpSupportedRates", offered);
}

// Two receivers and the channel map of four tracking channels, served before the streams start so
// the models load them.
void serveReceivers(ModelBench& bench)
{
    // The map refers to receivers by id, so the ids in both lists have to match. Channels 0 and 1
    // use the two channels of rx-a, and channel 2 uses the combiner of rx-b. Channel 3 has an
    // empty id and None, which shows a channel without a receiver.
    const std::string service = "/Zelvorin.Norvex.Receiver.GrpcService/";
    std::vector<std::shared_ptr<const google::protobuf::Message>> receivers;
    for (const auto& [id, name, ip] : {std::tuple{"rx-a", "Telemetry Rx A", "192.168.10.31"},
                                       std::tuple{"rx-b", "Telemetry Rx B", "192.168.10.32"}}) {
        auto receiver = std::make_shared<Norvex::Receiver::GetReceiversReply>();
        receiver->set_id(id);
        receiver->set_name(name);
        receiver->set_ip(ip);
        receivers.push_back(receiver);
    }
    bench.controller->setStreamItems(service + "GetReceivers", receivers);
    std::vector<std::shared_ptr<const google::protobuf::Message>> map;
    for (const auto& [channel, id, output] :
         {std::tuple{0, "rx-a", Norvex::Receiver::Channel1}, std::tuple{1, "rx-a", Norvex::Receiver::Channel2},
          std::tuple{2, "rx-b", Norvex::Receiver::Combiner}, std::tuple{3, "", Norvex::Receiver::None}}) {
        auto mapping = std::make_shared<Norvex::Receiver::GetChannelMappingReply>();
        mapping->set_channel(channel);
        mapping->set_receiverid(id);
        mapping->set_receiverchannel(output);
        map.push_back(mapping);
    }
    bench.controller->setStreamItems(service + "GetAllChannelMappings", map);
}

} // namespace

int main(int argc, char** argv)
{
    // The application data listens for beacons: keep to a network namespace of our own.
    const QString isolation = NetworkNamespace::isolateProcess();
    // Created only after the process has been isolated. The outcome of that step is reported
    // further down, after the argument check.
    QApplication app(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: settings_screenshot OUTPUT-DIRECTORY"));
    if (!isolation.isEmpty())
        return fail(isolation);
    const QDir output(QString::fromLocal8Bit(argv[1]));

    ModelBench bench;
    // The names and passwords have to match the later login() calls, which switch to the factory
    // user and then to the viewer.
    bench.serveAccounts({{"operator", "secret", 2}, {"factory", "secret", 4}, {"viewer", "secret", 1}});
    // The returned pointers are kept only for the services that the preload functions write
    // through; the receivers' data comes from the controller double instead.
    auto* status = bench.addService<StatusClientService>();
    auto* system = bench.addService<SystemClientService>();
    auto* time = bench.addService<TimeClientService>();
    auto* dehydrator = bench.addService<DehydratorClientService>();
    auto* location = bench.addService<LocationClientService>();
    auto* motion = bench.addService<MotionClientService>();
    auto* track = bench.addService<TrackClientService>();
    auto* feed = bench.addService<FeedClientService>();
    bench.addService<ReceiverClientService>();
    serveReceivers(bench);
    // From here on the services can be called, which is why every preload step comes after this
    // one.
    if (!bench.connectAndLogin())
        return fail(QStringLiteral("could not log in to the controller double"));
    // Waits for the status stream before anything is written, so a controller double that does not
    // answer ends the run here and not in the middle of the pictures.
    if (!bench.startStreams(StatusStream))
        return fail(QStringLiteral("the status stream did not open"));
    preload(*motion, *track);
    preloadHardware(bench, *system, *time, *dehydrator, *location);
    preloadFeed(bench, *feed);
    preloadStatusOutput(bench, *status);
    bench.controller->runAntenna(20.0);
    // One read refused, as a controller may: the elevation page shows the field as not read.
    CallScript refused;
    refused.statusCode = 10;
    refused.times = 1;
    // Added after preload() and just before the dialog is built, so that a read made by the dialog
    // meets the refusal. It counts for one call; later reads of the offset are answered as usual.
    bench.controller->script("/Zelvorin.Norvex.Motion.GrpcService/GetOffset", refused);

    app.setStyleSheet(styleSheet());
    // The second argument is the page to open with, the same index as the first entry of the table
    // below.
    SettingsDialog dialog(*bench.data, 6);
    dialog.resize(800, 600);
    dialog.show();
    // Longer than the waits between pages, as the dialog is being built, laid out and filled for
    // the first time.
    QTest::qWait(1000);

    // clang-format off
    const struct
    {
        int index;
        const char* file;
    } pictures[] = {{6, "settings-dialog.png"},       {11, "settings-track.png"},
                    {5, "settings-axis-mission.png"}, {15, "settings-axis-hardware.png"},
                    {17, "settings-stow.png"},        {21, "settings-positioner.png"},
                    {10, "settings-status-output.png"}};
    // clang-format on
    for (const auto& picture : pictures) {
        dialog.setCurrentIndex(picture.index);
        // The wait runs the event loop, so the new page can read its values and paint before it is
        // grabbed.
        QTest::qWait(500);
        const QString path = output.filePath(QString::fromLatin1(picture.file));
        if (!dialog.grab().save(path))
            return fail(QStringLiteral("could not write %1").arg(path));
    }

    // The receivers page with nothing selected: Add beside the disabled Edit and Remove.
    dialog.setCurrentIndex(8);
    QTest::qWait(500);
    const QString disabledButtons = output.filePath(QStringLiteral("settings-disabled-buttons.png"));
    if (!dialog.grab().save(disabledButtons))
        return fail(QStringLiteral("could not write %1").arg(disabledButtons));

    // The receivers page on its Channel Map tab, wide enough for the receivers' names and addresses.
    dialog.resize(1000, 600);
    dialog.setCurrentIndex(8);
    QTest::qWait(300);
    // The panel is found by its type and the tab widget by its object name, "tabs", which has to
    // exist in the panel because the result is used unchecked. Tabs count from 0, so 1 is the
    // second.
    if (auto* page = dialog.findChild<ReceiverMissionPanel*>())
        page->findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(1);
    QTest::qWait(500);
    const QString channelMap = output.filePath(QStringLiteral("settings-channel-map.png"));
    if (!dialog.grab().save(channelMap))
        return fail(QStringLiteral("could not write %1").arg(channelMap));

    // The pages an operator may not edit, as a factory user sees them.
    dialog.close();
    // A login result of 0 means success. The operator's dialog is closed first and a new one is
    // built afterwards, so no window open during the change of user appears in the later pictures.
    if (bench.auth->login(QStringLiteral("factory"), QStringLiteral("secret")) != 0)
        return fail(QStringLiteral("could not log in as the factory user"));
    SettingsDialog factory(*bench.data, 12);
    factory.resize(800, 600);
    factory.show();
    QTest::qWait(500);
    // clang-format off
    const struct
    {
        int index;
        const char* file;
    } hardware[] = {{12, "settings-general.png"},  {13, "settings-datetime.png"}, {18, "settings-dehydrator.png"},
                    {14, "settings-location-hardware.png"}, {20, "settings-network.png"}, {7, "settings-location.png"},
                    {19, "settings-feed.png"}};
    // clang-format on
    for (const auto& picture : hardware) {
        factory.setCurrentIndex(picture.index);
        QTest::qWait(500);
        const QString path = output.filePath(QString::fromLatin1(picture.file));
        if (!factory.grab().save(path))
            return fail(QStringLiteral("could not write %1").arg(path));
    }

    // The network page's Apply with the Servo network refused: the report says what was stored
    // and what not, and the page keeps the refused values marked for the next Apply.
    serveNetworks(bench);
    // The page was last shown in the loop above, which ended on page 19, so this is a real change
    // of page and the fresh replies are there for it to read.
    factory.setCurrentIndex(20);
    QTest::qWait(500);
    CallScript taken;
    taken.times = 1;
    CallScript inUse;
    inUse.statusCode = 4;
    inUse.description = "address already in use";
    inUse.times = 1;
    // The order decides the outcome: the first write is accepted and the second, for the Servo
    // network, is refused with the description above. Each script serves one call.
    bench.controller->script("/Zelvorin.Norvex.System.GrpcService/SetNetworkConfig", taken);
    bench.controller->script("/Zelvorin.Norvex.System.GrpcService/SetNetworkConfig", inUse);
    // One field is changed in each network, so that Apply has something to store for both and
    // reaches the refused write.
    for (const auto& [name, text] : {std::pair{"wanGateway", "192.168.10.254"}, std::pair{"servoAddress", "10.0.0.20"}}) {
        auto* line = factory.findChild<QLineEdit*>(QString::fromLatin1(name));
        if (!line)
            return fail(QStringLiteral("no %1 on the network page").arg(QString::fromLatin1(name)));
        line->setText(QString::fromLatin1(text));
        // setText() does not emit editingFinished(), which otherwise comes when a user leaves the
        // field or presses Enter, so it is emitted by hand for the page to take the new value.
        emit line->editingFinished();
    }
    // Declared before the timer, as its lambda holds references to this flag and to the path.
    bool reportSaved = false;
    const QString notStored = output.filePath(QStringLiteral("settings-network-not-stored.png"));
    // A modal dialog opened by Apply runs its own event loop and holds up the click() below until
    // it closes. The timer still fires inside that loop and answers in the user's place, so it has
    // to be running before the click.
    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, [&] {
        // Each tick looks at the modal window of the moment: a question is answered with Yes, and
        // the error report is saved and closed. With no modal window, or some other one, nothing
        // happens until the next tick 50 ms later.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* question = qobject_cast<QMessageBox*>(modal)) {
            question->button(QMessageBox::Yes)->click();
        } else if (auto* report = qobject_cast<ErrorDialog*>(modal); report && !reportSaved) {
            // Stopped before the wait, because qWait() runs the event loop and further ticks would
            // enter this branch again while the flag is still false.
            answers.stop();
            QTest::qWait(300);
            // If the file cannot be written the flag stays false and the timer stays stopped, so
            // the wait below runs out and main reports the failure.
            reportSaved = report->grab().save(notStored);
            report->close();
        }
    });
    answers.start(50);
    auto* network = factory.findChild<NetworkPanel*>();
    if (!network)
        return fail(QStringLiteral("no network page"));
    network->findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    // Covers a report that appears only after click() has returned. If none is saved within 15
    // seconds, the run fails.
    if (!QTest::qWaitFor([&reportSaved] { return reportSaved; }, 15000))
        return fail(QStringLiteral("could not write %1").arg(notStored));

    // A viewer's dehydrator page: the notice, every field disabled and no Apply.
    factory.close();
    // The same change of user as before: close the dialog, log in, then build a new one.
    if (bench.auth->login(QStringLiteral("viewer"), QStringLiteral("secret")) != 0)
        return fail(QStringLiteral("could not log in as the viewer"));
    // Index 18 is the dehydrator page, which the factory user's table also saves, so the two
    // pictures show the same page with and without the right to edit.
    SettingsDialog viewer(*bench.data, 18);
    viewer.resize(800, 600);
    viewer.show();
    QTest::qWait(500);
    const QString readOnly = output.filePath(QStringLiteral("settings-read-only.png"));
    if (!viewer.grab().save(readOnly))
        return fail(QStringLiteral("could not write %1").arg(readOnly));
    bench.controller->stopAntenna();
    return 0;
}
