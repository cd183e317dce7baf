/*
 * Drives an RssiPanel against a ModelBench, whose scripted controller answers the panel's reads
 * and records its calls, and compares the widgets and the sent commands with what each case
 * expects. State reaches the panel three ways: replies to its own reads, statuses handed to the
 * bench's status model, and direct calls of the panel's slots. A test sets up the replies it needs
 * before it builds the panel that reads them, then waits for loads or frames to settle before
 * looking. The bench is shared between the fixture and the test functions but made anew for each,
 * so scripts and recorded calls do not carry over.
 */
#include "ui/panels/RssiPanel.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "services/TrackClientService.h"
#include "ui/widgets/AgcMeterButton.h"
#include "ui/widgets/FrameGate.h"
#include "ui/widgets/SwitchButton.h"

#include "ui/dialogs/RssiZeroDialog.h"

#include "ErrorWatch.h"
#include "LoadChecks.h"
#include "ModelBench.h"
#include "RecordedCommands.h"
#include "RssiPanelParts.h"
#include "TestMain.h"
#include "WidgetProbe.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <limits>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Prefix joined to a bare method name to form the full path the controller is scripted by and
// waited on. recordedCommands() takes the same prefix and lists commands without it, as in
// "SetActiveChannel channel: 5".
const std::string RssiTrackService = "/Zelvorin.Norvex.Track.GrpcService/";
const std::string RssiStatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
// Stands for a channel that has no reading; the panel writes "--" for it instead of a number.
constexpr double RssiNaN = std::numeric_limits<double>::quiet_NaN();

template <class Message>
std::shared_ptr<const google::protobuf::Message> sharedRssiReply(const Message& message)
{
    // Copies the message to the heap, so the script can hold the reply after the caller's local is
    // gone. Returning the protobuf base type lets one script field take a reply of whatever type
    // the method answers with.
    return std::make_shared<Message>(message);
}

void serveChannelCount(ControllerDouble& controller, int count)
{
    Norvex::Track::GetChannelCountReply reply;
    reply.set_count(count);
    CallScript script;
    script.reply = sharedRssiReply(reply);
    // Drops earlier scripts too, so in banks() each row's count replaces the last one. A test that
    // scripts other methods as well has to call this first, or its own scripts go.
    controller.clearScripts();
    controller.script(RssiTrackService + "GetChannelCount", script);
}

// A status whose track part holds `count` channels, all quiet.
Norvex::Status::Status rssiTrackStatus(int count, int active)
{
    Norvex::Status::Status status;
    status.mutable_track()->set_activechannel(active);
    for (int channel = 0; channel < count; ++channel) {
        // Entries are appended in channel order, so an entry's index equals its channel number;
        // bankBuiltLateShowsWhatArrived() relies on that when it changes channels 8 to 11 by
        // index.
        auto* entry = status.mutable_track()->add_channels();
        entry->set_channel(channel);
        // A different level for each channel, so a number on screen tells which entry it came
        // from: channel 6 reads 16.0 and channel 7 reads 17.0.
        entry->set_rssi(10.0 + channel);
    }
    return status;
}

// What a bank's widgets show, one line per channel; a widget not made reads as missing.
QStringList bankLook(const RssiPanel& panel, int bank)
{
    QStringList lines;
    // Banks hold four channels each: bank 2 covers channels 8 to 11.
    for (int channel = 4 * bank; channel < 4 * bank + 4; ++channel) {
        const AgcMeterButton* bar = RssiParts::meter(panel, channel);
        const QLabel* label = RssiParts::rssiLabel(panel, channel);
        const SwitchButton* autoRx = RssiParts::autoRxSwitch(panel, channel);
        // A bank that was not shown yet has no widgets, so the lookups may give null. The line
        // still goes into the list, which keeps one line per channel and lets the caller search
        // for "missing".
        if (!bar || !label || !autoRx) {
            lines << QStringLiteral("%1 missing").arg(channel);
            continue;
        }
        // Each arg() fills the lowest marker left, so the calls below must stay in the order of
        // the numbers. A text inserted early is scanned again by the later calls, so channel names
        // used here must not contain a marker such as %5.
        lines << QStringLiteral("%1 name '%2' level %3 number '%4' acquire %5 saturated %6 above %7 hysteresis %8 "
                                "receiver %9 checked %10 enabled %11 auto Rx %12 '%13'")
                     .arg(channel)
                     .arg(bar->name())
                     .arg(bar->level())
                     .arg(label->text())
                     .arg(bar->acquireEnabled())
                     .arg(bar->saturated())
                     .arg(bar->aboveThreshold())
                     .arg(bar->inHysteresis())
                     .arg(bar->receiverConnected())
                     .arg(bar->isChecked())
                     .arg(bar->isEnabled())
                     .arg(autoRx->isChecked())
                     .arg(autoRx->text());
    }
    return lines;
}

// What a widget shows once the layouts its first paints ask for are done: a button takes its icon
// when it is first painted, and its size with it.
QImage settledPicture(QWidget& widget)
{
    QImage picture = widget.grab().toImage();
    // Ends as soon as two pictures in a row are equal, and after five rounds at the latest, in
    // which case the last picture is returned although it may still change.
    for (int round = 0; round < 5; ++round) {
        // Painting can post layout requests; they take effect here, so the next grab shows their
        // result.
        QCoreApplication::processEvents();
        QImage again = widget.grab().toImage();
        if (again == picture)
            break;
        picture = std::move(again);
    }
    return picture;
}

// Waits until the panel has drawn what it was told: its frame gate has nothing pending.
bool framesSettle(const RssiPanel& panel)
{
    // A panel without a gate fails at once instead of counting as settled. The wait runs the event
    // loop, which the gate needs to get its frame out.
    const auto* gate = panel.findChild<FrameGate*>();
    return gate && QTest::qWaitFor([gate] { return !gate->isPending(); }, 5000);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with the first three as its
// hooks: initTestCase() once, init() and cleanup() around each test function.
class TestRssiPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestRssiPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void banks();
    void channelRange();
    void click();
    void loadsSendNothing();
    void autoRx();
    void streamStop();
    void followsTheDouble();
    void builtAfterStatus();
    void acquireByPlaceInTheList();
    void autoRxTextFollowsTheController();
    void failedReadsKeepWhatIsShown();
    void zeroAndClear();
    void refusedZero();
    void zeroingEndedWithItsConnection();
    void zeroDialogClosedBeforeThePanel();
    void exitDuringZeroing();
    void newNumberRepaintsOnlyItsCell();
    void bankBuiltLateShowsWhatArrived();
    void tabRunsThroughTheBanksInOrder();

private:
    // Streams are started only after the login succeeded. The result is returned rather than
    // verified here, because QVERIFY leaves just the function it stands in; the test function
    // itself has to stop.
    bool login() { return bench->connectAndLogin() && bench->startStreams(RssiStatusStream); }

    // Empty when the tests may run; otherwise the reason that initTestCase() gives for skipping
    // them.
    QString isolationError;
    // Owns the controller and the application data the panels are built on, so a panel has to go
    // before it does.
    std::unique_ptr<ModelBench> bench;
};

void TestRssiPanel::initTestCase()
{
    // A skip in initTestCase() skips every test function of the class, not just this one.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestRssiPanel::init()
{
    // The services are added before serving starts. Login is left to the test functions, since
    // several set up replies or controller values first and the drawing tests run without a login.
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->addService<SystemClientService>());
    QVERIFY(bench->addService<TrackClientService>());
    QVERIFY(bench->startServing());
}

void TestRssiPanel::cleanup()
{
    // Runs after the test function has returned, also when a check failed, so panels on that
    // function's stack are already destroyed when their data goes.
    bench.reset();
}

void TestRssiPanel::banks()
{
    struct Row
    {
        // Count the controller reports, and which of the four bank buttons should then be offered.
        // The rows put the edge at full banks: 7 channels offer none, 8 offer banks 1 and 2.
        int count;
        bool visible[4];
    };
    // Bank 1 shows whenever another does, so channels 1 to 4 stay reachable.
    const Row rows[] = {{1, {false, false, false, false}},
                        {4, {false, false, false, false}},
                        {7, {false, false, false, false}},
                        {8, {true, true, false, false}},
                        {16, {true, true, true, true}}};
    QVERIFY(login());
    for (const Row& row : rows) {
        serveChannelCount(*bench->controller, row.count);
        // A new panel for each row, built after the reply is scripted, so its own read brings the
        // row's count.
        RssiPanel panel(*bench->data);
        QVERIFY(loadsSettle(panel));
        // The panel is never shown, so isVisible() would be false for each button; isHidden()
        // tells whether the panel itself hid it.
        for (int bank = 0; bank < 4; ++bank)
            QVERIFY2(!RssiParts::bankButton(panel, bank)->isHidden() == row.visible[bank],
                     qPrintable(QStringLiteral("%1 channels, bank %2").arg(row.count).arg(bank + 1)));
    }
}

void TestRssiPanel::channelRange()
{
    QVERIFY(login());
    RssiPanel panel(*bench->data);
    struct Row
    {
        int channel;
        bool shown;
    };
    // Both edges of the range, each with its neighbour outside. Channel 16 comes after 15, so the
    // check after the loop can see whether it moved the shown channel.
    const Row rows[] = {{-1, false}, {0, true}, {15, true}, {16, false}};
    for (const Row& row : rows) {
        const QByteArray name = QByteArray::number(row.channel);
        panel.onChannelRssiChanged(row.channel, 42.24);
        panel.onChannelSaturatedChanged(row.channel, true);
        panel.onChannelNameChanged(row.channel, QStringLiteral("<b>Sat</b>"));
        // Comes last on purpose: for channel 15 the level, saturation and name arrive before its
        // bank has been shown. Making the channel active turns to that bank, whose widgets must
        // then show what was told earlier.
        panel.onActiveChannelChanged(row.channel);
        if (!row.shown) {
            // The lookup gives null for a channel outside the range, so there is no widget to
            // compare and the row ends here.
            QVERIFY2(!RssiParts::meter(panel, row.channel), name.constData());
            continue;
        }
        QCOMPARE(RssiParts::meter(panel, row.channel)->level(), 42.24);
        QVERIFY(RssiParts::meter(panel, row.channel)->saturated());
        // The bar keeps the exact level while the label rounds it to one decimal: 42.24 becomes
        // "42.2".
        QCOMPARE(RssiParts::rssiLabel(panel, row.channel)->text(), QStringLiteral("42.2"));
        QCOMPARE(RssiParts::rssiLabel(panel, row.channel)->textFormat(), Qt::PlainText);
        // Names carry the channel number counted from one, so channel 0 reads "1 - <b>Sat</b>".
        // The markup must come through as typed.
        QCOMPARE(RssiParts::meter(panel, row.channel)->name(), QStringLiteral("%1 - <b>Sat</b>").arg(row.channel + 1));
        QCOMPARE(RssiParts::shownChannel(panel), row.channel);
        QVERIFY(RssiParts::meter(panel, row.channel)->isChecked());
        // Integer division gives the bank: channel 0 lies on page 0 and channel 15 on page 3.
        QCOMPARE(RssiParts::bankPages(panel)->currentIndex(), row.channel / 4);
        QVERIFY(RssiParts::bankButton(panel, row.channel / 4)->isChecked());
    }
    // Channels out of range changed nothing on the others.
    QCOMPARE(RssiParts::shownChannel(panel), 15);
    panel.onChannelRssiChanged(3, RssiNaN);
    QCOMPARE(RssiParts::rssiLabel(panel, 3)->text(), QStringLiteral("--"));
}

void TestRssiPanel::click()
{
    serveChannelCount(*bench->controller, 16);
    QVERIFY(login());
    RssiPanel panel(*bench->data);
    panel.resize(400, 400);
    panel.show();
    QVERIFY(loadsSettle(panel));
    // Forgets the calls made while loading, so what is recorded from here on comes from the
    // clicks.
    bench->controller->clearCalls();
    // Channel 5 is in bank 1, whose bars do not exist until the bank is shown.
    RssiParts::bankButton(panel, 1)->click();
    QCOMPARE(RssiParts::bankPages(panel)->currentIndex(), 1);
    QTest::mouseClick(RssiParts::meter(panel, 5), Qt::LeftButton, {}, QPoint(10, 50));
    QVERIFY(bench->controller->waitForRequests(RssiTrackService + "SetActiveChannel", 1, ModelBench::Timeout));
    QCOMPARE(recordedCommands(*bench->controller, RssiTrackService),
             QStringList{QStringLiteral("SetActiveChannel channel: 5")});
    // The bar moves at once; the shown channel follows the controller: told channel 0 is still
    // the active one, the panel has nothing to move back.
    QVERIFY(RssiParts::meter(panel, 5)->isChecked());
    panel.onActiveChannelChanged(0);
    QVERIFY(RssiParts::meter(panel, 5)->isChecked());

    // While the controller picks the channel the bars take no clicks.
    bench->controller->clearCalls();
    // Hands the choice of channel to the controller, with 12.5 as the threshold. The bars must go
    // disabled, while each channel's own auto Rx switch stays usable.
    panel.onAutoRxSelectChanged(true, 12.5);
    QVERIFY(!RssiParts::meter(panel, 6)->isEnabled());
    QTest::mouseClick(RssiParts::meter(panel, 6), Qt::LeftButton, {}, QPoint(10, 50));
    QVERIFY(RssiParts::autoRxSwitch(panel, 6)->isEnabled());
    // A command that should not be sent gives nothing to wait for, so a wrong one gets 100 ms to
    // arrive before the record is read.
    QTest::qWait(100);
    QVERIFY(recordedCommands(*bench->controller, RssiTrackService).isEmpty());
}

void TestRssiPanel::loadsSendNothing()
{
    serveChannelCount(*bench->controller, 16);
    QVERIFY(login());
    RssiPanel panel(*bench->data);
    // Values come in by direct slot calls, by the status model and by the reads of a stream start.
    // Each moves widgets that send a command when the operator uses them; here they must move
    // without sending.
    panel.onChannelAutoRxEnableChanged(2, false);
    panel.onAutoRxSelectChanged(true, 20);
    panel.onActiveChannelChanged(9);
    bench->data->statusModel.onStatus(rssiTrackStatus(16, 3));
    panel.onStreamsStarted();
    QVERIFY(loadsSettle(panel));
    QTest::qWait(100);
    QCOMPARE(recordedCommands(*bench->controller, RssiTrackService), QStringList());
    // Makes the label of channel 7, which sits in bank 1. Its number comes from the status above:
    // 10.0 + 7 gives "17.0".
    RssiParts::showBank(panel, 1);
    QCOMPARE(RssiParts::rssiLabel(panel, 7)->text(), QStringLiteral("17.0"));
}

void TestRssiPanel::autoRx()
{
    serveChannelCount(*bench->controller, 4);
    QVERIFY(login());
    RssiPanel panel(*bench->data);
    panel.show();
    QVERIFY(loadsSettle(panel));
    // The reads made while loading are dropped, so the two clicks below account for what is
    // recorded.
    bench->controller->clearCalls();
    RssiParts::autoRxSwitch(panel, 2)->click();
    auto* select = panel.findChild<SwitchButton*>(QStringLiteral("autoRxSelect"));
    QVERIFY(select);
    select->click();
    // Waits for the second command alone; the checks below rely on the commands going out in the
    // order of the clicks, so the first is recorded by then.
    QVERIFY(bench->controller->waitForRequests(RssiTrackService + "SetAutoRxSelect", 1, ModelBench::Timeout));
    const QStringList sent = recordedCommands(*bench->controller, RssiTrackService);
    QCOMPARE(sent.size(), 2);
    // Compares the start of the text only: the method and channel are fixed here, the fields that
    // follow are not. The same goes for the threshold in the next check.
    QVERIFY(sent[0].startsWith(QStringLiteral("SetAutoRxEnable channel: 2")));
    QVERIFY(sent[1].startsWith(QStringLiteral("SetAutoRxSelect enable: true")));
}

void TestRssiPanel::streamStop()
{
    serveChannelCount(*bench->controller, 16);
    QVERIFY(login());
    RssiPanel panel(*bench->data);
    panel.onChannelNameChanged(1, QStringLiteral("S1"));
    panel.onChannelRssiChanged(1, 33);
    // Together with the saturation below this sets the opposite of what a stop should leave: not
    // acquired must come back as above the threshold, and saturated must be cleared.
    panel.onChannelAcquiredChanged(1, false);
    panel.onChannelSaturatedChanged(1, true);
    bench->stopStreams();
    // The stop reaches the panel through the event loop, so the first check polls. The label is
    // reset with the other fields, which can then be compared directly.
    QTRY_COMPARE(RssiParts::rssiLabel(panel, 1)->text(), QStringLiteral("0.0"));
    QCOMPARE(RssiParts::meter(panel, 1)->name(), QString());
    QVERIFY(RssiParts::meter(panel, 1)->aboveThreshold());
    QVERIFY(!RssiParts::meter(panel, 1)->saturated());
    QVERIFY(RssiParts::meter(panel, 0)->isChecked());
    QCOMPARE(RssiParts::meter(panel, 1)->level(), 33.0); // levels are kept
}

void TestRssiPanel::followsTheDouble()
{
    // The count is set in two places: this one for the channels the controller's own status
    // carries, the scripted reply for the panel's read. They have to agree for all four banks to
    // be used.
    bench->controller->setTrackChannels(16);
    serveChannelCount(*bench->controller, 16);
    QVERIFY(login());
    bench->controller->runAntenna(50);
    RssiPanel panel(*bench->data);
    // The double's active channel is the last one.
    QTRY_COMPARE(RssiParts::shownChannel(panel), 15);
    QVERIFY(RssiParts::meter(panel, 15)->isChecked());
    QCOMPARE(RssiParts::bankPages(panel)->currentIndex(), 3);
    // Polled as well, since the levels arrive with the running status stream and not with the
    // panel's construction.
    QTRY_VERIFY(RssiParts::meter(panel, 0)->level() < -60);
    QVERIFY(RssiParts::meter(panel, 0)->receiverConnected());
    // Stops the status updates before the record is read. Following the controller's channel must
    // not have sent the panel's own SetActiveChannel back.
    bench->controller->stopAntenna();
    QCOMPARE(recordedCommands(*bench->controller, RssiTrackService), QStringList());
}

// A panel built after the status arrived shows the active channel and the acquisition colours.
void TestRssiPanel::builtAfterStatus()
{
    serveChannelCount(*bench->controller, 16);
    QVERIFY(login());
    Norvex::Status::Status status = rssiTrackStatus(16, 6);
    auto* axis = status.add_axis();
    axis->set_axis(El);
    axis->set_autoacquireenabled(true);
    // The model takes the status before the panel exists, so no later change signal brings these
    // values: the panel has to fetch them from the model when it is built.
    bench->data->statusModel.onStatus(status);
    RssiPanel panel(*bench->data);
    QVERIFY(loadsSettle(panel));
    QCOMPARE(RssiParts::shownChannel(panel), 6);
    QVERIFY(RssiParts::meter(panel, 6)->isChecked());
    QCOMPARE(RssiParts::bankPages(panel)->currentIndex(), 1);
    // One axis with automatic acquisition is enough to turn the colours on, here elevation, and
    // they apply to channel 0 as well as to the active channel.
    QVERIFY(RssiParts::meter(panel, 0)->acquireEnabled());
    QCOMPARE(RssiParts::rssiLabel(panel, 6)->text(), QStringLiteral("16.0"));
    QCOMPARE(recordedCommands(*bench->controller, RssiTrackService), QStringList());
}

// A controller that leaves each entry's axis field at its default: the entries are azimuth and
// elevation by their place, as the status model and every other reader take them.
void TestRssiPanel::acquireByPlaceInTheList()
{
    serveChannelCount(*bench->controller, 4);
    QVERIFY(login());
    // One entry is on in each pass. Were both taken for the same axis with the later one winning,
    // the first pass, on then off, would end with acquisition off; were the first to win, the
    // second pass would.
    for (const bool azimuthOn : {true, false}) {
        Norvex::Status::Status status = rssiTrackStatus(4, 0);
        status.add_axis()->set_autoacquireenabled(azimuthOn);
        status.add_axis()->set_autoacquireenabled(!azimuthOn);
        bench->data->statusModel.onStatus(status);
        RssiPanel panel(*bench->data);
        QVERIFY2(RssiParts::meter(panel, 0)->acquireEnabled(), azimuthOn ? "azimuth on" : "elevation on");
    }
}

// Set from the controller with its signals blocked, the switch still names its state.
void TestRssiPanel::autoRxTextFollowsTheController()
{
    serveChannelCount(*bench->controller, 4);
    Norvex::Track::SetAutoRxSelectRequest select;
    select.set_enable(true);
    select.set_threshold(12.0);
    // Puts the value into the controller through the setter's request type, before the login, so
    // the panel's read finds it there and no command of the panel is involved.
    QVERIFY(bench->controller->setValues(RssiTrackService + "SetAutoRxSelect", select));
    QVERIFY(login());
    RssiPanel panel(*bench->data);
    QVERIFY(loadsSettle(panel));
    auto* selectSwitch = panel.findChild<SwitchButton*>(QStringLiteral("autoRxSelect"));
    QVERIFY(selectSwitch);
    QVERIFY(selectSwitch->isChecked());
    QCOMPARE(selectSwitch->text(), QStringLiteral("Auto Rx On"));
    // The opposite state by a direct call, so the text has to change with the switch and cannot be
    // left over from the load.
    panel.onAutoRxSelectChanged(false, 12.0);
    QVERIFY(!selectSwitch->isChecked());
    QCOMPARE(selectSwitch->text(), QStringLiteral("Auto Rx Off"));
    QCOMPARE(recordedCommands(*bench->controller, RssiTrackService), QStringList());
}

// A read that fails at a stream start leaves the channel as shown: its name, its auto Rx switch
// and the active frequency.
void TestRssiPanel::failedReadsKeepWhatIsShown()
{
    serveChannelCount(*bench->controller, 4);
    Norvex::Track::SetNameRequest name;
    name.set_channel(0);
    name.set_name("Telemetry");
    Norvex::Track::SetAutoRxEnableRequest autoRx;
    autoRx.set_channel(0);
    autoRx.set_enable(true);
    Norvex::Track::SetFrequencyRequest frequency;
    frequency.set_channel(0);
    frequency.set_frequency(2250.5);
    Norvex::Track::SetAutoRxSelectRequest select;
    select.set_enable(true);
    select.set_threshold(12.0);
    QVERIFY(bench->controller->setValues(RssiTrackService + "SetName", name));
    QVERIFY(bench->controller->setValues(RssiTrackService + "SetAutoRxEnable", autoRx));
    QVERIFY(bench->controller->setValues(RssiTrackService + "SetFrequency", frequency));
    QVERIFY(bench->controller->setValues(RssiTrackService + "SetAutoRxSelect", select));
    QVERIFY(login());
    RssiPanel panel(*bench->data);
    QVERIFY(loadsSettle(panel));
    auto* frequencyEdit = panel.findChild<QLineEdit*>(QStringLiteral("frequency"));
    auto* selectSwitch = panel.findChild<SwitchButton*>(QStringLiteral("autoRxSelect"));
    QVERIFY(frequencyEdit && selectSwitch);
    // Proves that the first load brought the values in; without this, the same checks after the
    // failed reads could pass on a panel that never showed them.
    QCOMPARE(RssiParts::meter(panel, 0)->name(), QStringLiteral("1 - Telemetry"));
    QVERIFY(RssiParts::autoRxSwitch(panel, 0)->isChecked());
    QCOMPARE(frequencyEdit->text(), QStringLiteral("2250.5 MHz"));
    QVERIFY(selectSwitch->isChecked());

    // Scripted after the first load is done, so that load gets real answers and the next one gets
    // errors. The channel count is not in the list and still answers.
    for (const char* method : {"GetName", "GetAutoRxEnable", "GetFrequency", "GetAutoRxSelect"}) {
        CallScript script;
        script.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
        script.times = -1;
        bench->controller->script(RssiTrackService + method, script);
    }
    // Repeats the reads on the same panel, as a new stream start would, with the old values still
    // on show.
    panel.onStreamsStarted();
    QVERIFY(loadsSettle(panel));
    QCOMPARE(RssiParts::meter(panel, 0)->name(), QStringLiteral("1 - Telemetry"));
    QVERIFY(RssiParts::autoRxSwitch(panel, 0)->isChecked());
    QCOMPARE(frequencyEdit->text(), QStringLiteral("2250.5 MHz"));
    QVERIFY(selectSwitch->isChecked());
    QCOMPARE(selectSwitch->text(), QStringLiteral("Auto Rx On"));
    QCOMPARE(recordedCommands(*bench->controller, RssiTrackService), QStringList());
}

// What the zero dialog's buttons make the panel send, with the switches the operator turned off.
void TestRssiPanel::zeroAndClear()
{
    struct Row
    {
        const char* tag;
        bool zero;
        // Channels whose switches are clicked off in the dialog. A new dialog starts with the
        // switches on, so the command names the channels not listed here.
        QList<int> off;
        QString sent;
    };
    // Leaves channels 4 and 9 on, which lie in different banks and are not neighbours.
    QList<int> allButTwo;
    for (int channel = 0; channel < 16; ++channel)
        if (channel != 4 && channel != 9)
            allButTwo << channel;
    const Row rows[] = {
        {"zero two", true, allButTwo, "ZeroRssi channel: 4 channel: 9"},
        {"clear two", false, allButTwo, "ClearRssiZero channel: 4 channel: 9"},
        {"clear none", false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "ClearRssiZero"},
        {"zero none", true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "ZeroRssi"},
    };
    serveChannelCount(*bench->controller, 16);
    QVERIFY(login());
    QWidget window;
    // Owned by the window, which is also the parent the dialog must get.
    auto* panel = new RssiPanel(*bench->data, &window);
    ErrorWatch errors;
    for (const Row& row : rows) {
        // Each row then sees exactly the one command its button sent, not those of the rows
        // before.
        bench->controller->clearCalls();
        panel->zeroRssi();
        RssiZeroDialog* dialog = RssiParts::zeroDialog(*panel);
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &window);
        QVERIFY(dialog->isModal());
        for (int channel : row.off)
            dialog->channelSwitch(channel)->click();
        dialog->findChild<QPushButton*>(row.zero ? QStringLiteral("zeroButton") : QStringLiteral("clearButton"))
            ->click();
        if (row.zero) {
            // Checked straight after the click, before the event loop runs again: the box has to
            // be up at once, not when the controller answers.
            QVERIFY2(RssiParts::waitBox(*panel), row.tag);
            QCOMPARE(RssiParts::waitBox(*panel)->windowTitle(), QStringLiteral("RSSI Zero"));
            QCOMPARE(RssiParts::waitBox(*panel)->text(), QStringLiteral("Zeroing all channels. Please wait."));
            // With no buttons the operator cannot close the box while the controller is still
            // zeroing.
            QVERIFY(RssiParts::waitBox(*panel)->buttons().isEmpty());
            // The report closes the box.
            QTRY_VERIFY2(!RssiParts::waitBox(*panel), row.tag);
        }
        // Clearing puts up no box to wait for, so this is what makes sure its command has reached
        // the controller.
        QVERIFY(bench->settle());
        // With each switch off the command is still sent, naming no channel.
        QCOMPARE(recordedCommands(*bench->controller, RssiTrackService), QStringList{row.sent});
    }
    QCOMPARE(errors.seen.shown, 0);
}

// A refused zeroing closes the box and says so, with the controller's text as text.
void TestRssiPanel::refusedZero()
{
    QVERIFY(login());
    CallScript refusal;
    refusal.statusCode = 10;
    refusal.description = "<b>not tracking</b>";
    // Scripted for this one method, so the panel's reads are answered as usual and the refusal is
    // the one error to be shown.
    bench->controller->script(RssiTrackService + "ZeroRssi", refusal);
    QWidget window;
    auto* panel = new RssiPanel(*bench->data, &window);
    ErrorWatch errors;
    panel->zeroRssi();
    RssiParts::zeroDialog(*panel)->findChild<QPushButton*>(QStringLiteral("zeroButton"))->click();
    QTRY_COMPARE(errors.seen.shown, 1);
    QVERIFY(!RssiParts::waitBox(*panel));
    QCOMPARE(errors.seen.title, QStringLiteral("Error Occurred"));
    // The markup in the controller's text must be escaped, so the operator sees the characters
    // themselves rather than bold type.
    QVERIFY(errors.seen.errors.contains(QStringLiteral("RSSI Zero - &lt;b&gt;not tracking&lt;/b&gt;")));
}

// The connection ends while the controller zeroes: the wait box goes and no report stands over
// what comes next (the next server's Login); the stop is the connection log's to say.
void TestRssiPanel::zeroingEndedWithItsConnection()
{
    QVERIFY(login());
    QWidget window;
    auto* panel = new RssiPanel(*bench->data, &window);
    // The panel's reads have to be over before the controller stalls, otherwise they would hang
    // with it and the zeroing would not be the call that is cut off.
    QVERIFY(loadsSettle(window));
    bench->controller->setStalled(true);
    ErrorWatch errors;
    panel->zeroRssi();
    RssiParts::zeroDialog(*panel)->findChild<QPushButton*>(QStringLiteral("zeroButton"))->click();
    // The request has reached the controller, so the disconnect ends a call that is running and
    // not one that was never sent.
    QVERIFY(bench->controller->waitForCalls(RssiTrackService + "ZeroRssi", 1, ModelBench::Timeout));
    QVERIFY(RssiParts::waitBox(*panel));
    bench->data->clientChannel.disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(!RssiParts::waitBox(*panel), 10000);
    // The task may still post its result after the box has gone. Waiting for it and then
    // delivering posted events gives a wrong report its chance to show before the count is read.
    QVERIFY(bench->data->tasks.waitForDone(10000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(errors.seen.shown, 0);
    // Lets the controller answer again before cleanup() takes the bench down.
    bench->controller->setStalled(false);
}

// The window owns the dialog: the panel never deletes what the window already deleted, and a
// second request releases the first dialog. ASan reports a second delete.
void TestRssiPanel::zeroDialogClosedBeforeThePanel()
{
    QVERIFY(login());
    auto window = std::make_unique<QWidget>();
    auto* panel = new RssiPanel(*bench->data, window.get());
    panel->zeroRssi();
    // A QPointer turns null when its object is deleted, so the checks below see the deletion
    // itself without touching freed memory.
    QPointer<RssiZeroDialog> first = RssiParts::zeroDialog(*panel);
    panel->zeroRssi();
    QVERIFY(RssiParts::zeroDialog(*panel) != first.data());
    // Deletions asked for with deleteLater() wait for an event loop to take them, and a test
    // function does not return to one; they are sent by hand here and below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);

    // Deleted from outside, as its owner would do it. The panel must notice and report no dialog,
    // and the next request must make a new one.
    delete RssiParts::zeroDialog(*panel);
    QVERIFY(!RssiParts::zeroDialog(*panel));
    panel->zeroRssi();
    QPointer<RssiZeroDialog> last = RssiParts::zeroDialog(*panel);
    QVERIFY(last);
    // The window goes with both: whichever child goes first, nothing is deleted twice.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!last);

    // A panel going before its window's dialog only schedules the dialog's deletion.
    QWidget host;
    auto* inner = new RssiPanel(*bench->data, &host);
    inner->zeroRssi();
    QPointer<RssiZeroDialog> kept = RssiParts::zeroDialog(*inner);
    delete inner;
    QVERIFY(kept);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!kept);
}

// Leaving while the controller zeroes: the panel goes first, then the application data, which
// waits for the running task before any service goes (ASan sees any use after free).
void TestRssiPanel::exitDuringZeroing()
{
    QVERIFY(login());
    CallScript slow;
    // Long enough for the teardown below to happen while the call is still out.
    slow.delay = std::chrono::milliseconds(400);
    bench->controller->script(RssiTrackService + "ZeroRssi", slow);
    auto window = std::make_unique<QWidget>();
    auto* panel = new RssiPanel(*bench->data, window.get());
    panel->zeroRssi();
    // Only the zeroing runs from here on.
    QVERIFY(loadsSettle(*window));
    RssiParts::zeroDialog(*panel)->findChild<QPushButton*>(QStringLiteral("zeroButton"))->click();
    QVERIFY(bench->controller->waitForCalls(RssiTrackService + "ZeroRssi", 1, ModelBench::Timeout));
    // A wait of zero just asks whether a task is running. If the zeroing were already over, the
    // rest would pass without testing anything.
    QVERIFY(!bench->data->tasks.waitForDone(0));
    // The order is the point: the window takes panel, dialog and wait box, then the connection
    // goes, then the data with its services.
    window.reset();
    bench->data->clientChannel.disconnectFromHost();
    bench->data.reset();
    // Delivers what the task posted before it ended, so a result meant for the deleted panel would
    // show up here.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!bench->data);
}

// A new level and number repaint the bar and the number's cell, nothing beneath them; the cell
// shows what the panel shows there without it, with the number drawn on.
void TestRssiPanel::newNumberRepaintsOnlyItsCell()
{
    // Built without a login, so no controller answer repaints anything while the paints are
    // counted.
    RssiPanel panel(*bench->data);
    panel.resize(700, 420);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QLabel* label = RssiParts::rssiLabel(panel, 1);
    QWidget* cell = label->parentWidget();
    auto* group = panel.findChild<QGroupBox*>();
    QVERIFY(group);
    // Kept in its place when hidden, so the panel looks the same around it.
    QSizePolicy policy = cell->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    // The size policy is set before the paints are recorded, since changing it causes a new
    // layout.
    cell->setSizePolicy(policy);
    // Until the first frames have settled.
    QTest::qWait(50);
    WidgetProbe::PaintRegions groupPaints;
    WidgetProbe::PaintRegions labelPaints;
    group->installEventFilter(&groupPaints);
    label->installEventFilter(&labelPaints);
    panel.onChannelRssiChanged(1, 12.34);
    QTRY_COMPARE(label->text(), QStringLiteral("12.3"));
    QTRY_VERIFY(!labelPaints.regions.isEmpty());
    // Runs paints that are still pending, so one of the group box that comes later than the
    // label's is counted too.
    QCoreApplication::processEvents();
    QVERIFY2(groupPaints.regions.isEmpty(), "the group box was repainted under a new level");

    // The cell's rectangle in the panel's coordinates, used to cut the same spot from each
    // picture.
    const QRect place(cell->mapTo(&panel, QPoint(0, 0)), cell->size());
    // With the text gone, the picture of the cell shows just its background, which can be compared
    // with the panel without the cell.
    label->setText(QString());
    QCoreApplication::processEvents();
    const QImage withCell = WidgetProbe::onScreen(panel).copy(place);
    cell->hide();
    QCoreApplication::processEvents();
    const QImage without = WidgetProbe::onScreen(panel).copy(place);
    // If the layout had closed the gap, the two pictures would show different places and the
    // comparison would mean nothing.
    QCOMPARE(cell->mapTo(&panel, QPoint(0, 0)), place.topLeft());
    QCOMPARE(WidgetProbe::differingPixels(withCell, without), 0);
    // The number itself is drawn on that background.
    cell->show();
    label->setText(QStringLiteral("88.8"));
    QCoreApplication::processEvents();
    // The counterpart to the check for no difference: it shows that the pictures do change once
    // something is drawn in the cell.
    QVERIFY(WidgetProbe::differingPixels(WidgetProbe::onScreen(panel).copy(place), without) > 0);
}

// A bank made the first time it is shown shows what the channels were told while it was not
// made, as one made with the panel and kept hidden shows it: the same widgets' states and the
// same picture.
void TestRssiPanel::bankBuiltLateShowsWhatArrived()
{
    struct Row
    {
        const char* tag;
        // A plain function pointer, so the lambdas below capture nothing and get what they change
        // as arguments. Each is run once for either panel.
        void (*change)(ModelBench& bench, RssiPanel& panel);
    };
    // The channels changed here are 8 to 11, the ones of the bank under test.
    const Row rows[] = {
        {"level and number", [](ModelBench&, RssiPanel& panel) { panel.onChannelRssiChanged(9, 42.24); }},
        {"wide number", [](ModelBench&, RssiPanel& panel) { panel.onChannelRssiChanged(11, -100.04); }},
        {"no number", [](ModelBench&, RssiPanel& panel) { panel.onChannelRssiChanged(10, RssiNaN); }},
        {"name", [](ModelBench&, RssiPanel& panel) { panel.onChannelNameChanged(8, QStringLiteral("Telemetry")); }},
        {"saturated while acquiring",
         [](ModelBench&, RssiPanel& panel) {
             // Set before the level and the flag, so the bar has to combine all three when it is
             // made.
             panel.onAutoAcquireEnableChanged(El, true);
             panel.onChannelRssiChanged(9, 80);
             panel.onChannelSaturatedChanged(9, true);
         }},
        {"in hysteresis while acquiring",
         [](ModelBench&, RssiPanel& panel) {
             panel.onAutoAcquireEnableChanged(Az, true);
             panel.onChannelRssiChanged(11, 30);
             panel.onChannelInHysteresisChanged(11, true);
         }},
        {"acquired while acquiring",
         [](ModelBench&, RssiPanel& panel) {
             panel.onAutoAcquireEnableChanged(Az, true);
             panel.onChannelRssiChanged(8, 55);
             panel.onChannelAcquiredChanged(8, true);
         }},
        {"receiver connected", [](ModelBench&, RssiPanel& panel) { panel.onChannelRxConnectedChanged(10, true); }},
        {"controller picks the channel",
         [](ModelBench&, RssiPanel& panel) { panel.onAutoRxSelectChanged(true, 12.5); }},
        {"channel's auto Rx off", [](ModelBench&, RssiPanel& panel) { panel.onChannelAutoRxEnableChanged(9, false); }},
        {"auto Rx off and on again",
         [](ModelBench&, RssiPanel& panel) {
             // The bank made late gets no separate changes, just the state they led to, and must
             // end up looking like the one that went through both.
             panel.onChannelAutoRxEnableChanged(9, false);
             panel.onChannelAutoRxEnableChanged(9, true);
         }},
        {"streams stopped after values",
         [](ModelBench&, RssiPanel& panel) {
             panel.onAutoAcquireEnableChanged(El, true);
             panel.onChannelNameChanged(9, QStringLiteral("S1"));
             panel.onChannelRssiChanged(9, 33);
             panel.onChannelSaturatedChanged(9, true);
             panel.onChannelInHysteresisChanged(10, true);
             // Comes after the values, so a bank made later has to show the state after the reset
             // and not the values from before it. The levels stay, as streamStop() checks.
             panel.onStreamsStopped();
         }},
        {"status through the model",
         [](ModelBench& bench, RssiPanel&) {
             // Channel 0 is the active one, so the status does not turn either panel to the bank
             // under test, which would make it too early.
             Norvex::Status::Status status = rssiTrackStatus(16, 0);
             status.add_axis()->set_autoacquireenabled(true);
             for (int channel = 8; channel < 12; ++channel) {
                 auto* entry = status.mutable_track()->mutable_channels(channel);
                 // Levels rise in steps of 20: channel 8 gets 20 and channel 11 gets 80. The flags
                 // below differ between channels too, so values shown at the wrong place are
                 // noticed.
                 entry->set_rssi(20.0 * (channel - 7));
                 entry->set_isacquired(channel % 2 == 0);
                 entry->set_issaturated(channel == 9);
                 entry->set_inhysteresis(channel == 11);
                 entry->set_receiverconnected(channel != 10);
             }
             // Both panels follow this one model, so each call reaches both of them, whichever
             // panel the row was called for.
             bench.data->statusModel.onStatus(status);
         }},
    };
    constexpr int Bank = 2;
    for (const Row& row : rows) {
        // Made with the panel: shown once, then the first bank again, before anything arrives.
        RssiPanel early(*bench->data);
        RssiPanel late(*bench->data);
        for (RssiPanel* panel : {&early, &late}) {
            panel->resize(700, 420);
            panel->show();
            QVERIFY(QTest::qWaitForWindowExposed(panel));
        }
        RssiParts::showBank(early, Bank);
        RssiParts::showBank(early, 0);
        // Confirms the starting point: the other panel has no widgets for this bank yet.
        QVERIFY2(!RssiParts::meter(late, 4 * Bank), row.tag);

        for (RssiPanel* panel : {&early, &late})
            row.change(*bench, *panel);
        QVERIFY2(framesSettle(early) && framesSettle(late), row.tag);
        // The changes alone must not have made the bank, otherwise both panels would have taken
        // the same path.
        QVERIFY2(!RssiParts::meter(late, 4 * Bank), row.tag);

        for (RssiPanel* panel : {&early, &late})
            RssiParts::showBank(*panel, Bank);
        QVERIFY2(framesSettle(early) && framesSettle(late), row.tag);
        QCoreApplication::processEvents();
        const QStringList shown = bankLook(early, Bank);
        // Two lists of missing widgets would compare equal, so the reference panel has to have
        // real ones.
        QVERIFY2(!shown.join(u' ').contains(QStringLiteral("missing")), row.tag);
        // Compared before the pictures because a difference in the lines names the channel and the
        // state, which a count of pixels does not.
        QCOMPARE(bankLook(late, Bank), shown);
        const QImage earlyPicture = settledPicture(*RssiParts::bankPages(early));
        const QImage latePicture = settledPicture(*RssiParts::bankPages(late));
        QVERIFY2(!earlyPicture.isNull(), row.tag);
        QVERIFY2(WidgetProbe::differingPixels(earlyPicture, latePicture) == 0, row.tag);
    }
}

// Tab goes through the bars and switches in the channels' order, whichever order the banks
// were first shown in.
void TestRssiPanel::tabRunsThroughTheBanksInOrder()
{
    // Bank 0 is left out because it is made with the panel; the other three are shown in rising
    // and in mixed order.
    const QList<int> orders[] = {{1, 2, 3}, {3, 1, 2}, {2, 3, 1}};
    for (const QList<int>& order : orders) {
        RssiPanel panel(*bench->data);
        for (int bank : order)
            RssiParts::showBank(panel, bank);
        QStringList expected;
        for (int channel = 0; channel < RssiPanel::Channels; ++channel) {
            // The order of the focus within one channel: auto Rx switch, bar, settings.
            for (const QString& name :
                 {QStringLiteral("autoRx%1"), QStringLiteral("meter%1"), QStringLiteral("settings%1")}) {
                const auto* widget = panel.findChild<QWidget*>(name.arg(channel));
                QVERIFY(widget);
                // A widget that does not take focus by Tab is left out here, and the walk below
                // applies the same test, so both lists follow one rule.
                if (widget->focusPolicy() & Qt::TabFocus)
                    expected << widget->objectName();
            }
        }
        // At least one stop per channel on average, so two empty lists cannot pass as equal.
        QVERIFY(expected.size() >= RssiPanel::Channels);
        QStringList chain;
        // The panel's other widgets are in the focus chain too; the pattern keeps just those that
        // belong to a channel.
        const QRegularExpression bankWidget(QStringLiteral("^(autoRx|meter|settings)\\d+$"));
        QWidget* each = &panel;
        do {
            if ((each->focusPolicy() & Qt::TabFocus) && bankWidget.match(each->objectName()).hasMatch())
                chain << each->objectName();
            // The chain is a ring, so the walk starts at the panel and ends when it comes back to
            // it.
            each = each->nextInFocusChain();
        } while (each != &panel);
        QCOMPARE(chain, expected);
    }
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the code moc
// generates for it has to be included below, after the definition.
NORVEX_ISOLATED_TEST_MAIN(TestRssiPanel)
#include "tst_rssipanel.moc"
