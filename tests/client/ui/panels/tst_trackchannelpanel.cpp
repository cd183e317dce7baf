/*
 * Checks how TrackChannelPanel shows the track memory settings of a controller double and which
 * commands its controls send. init() stores known values on the double, logs in, starts the status
 * stream and clears the recorded calls, so a test sees only what its own panel causes. A test
 * builds the panel and waits for loadsSettle(), then acts through the widgets, the panel's change
 * handlers or the status model. The last test uses a table of edits made faster than the
 * controller answers.
 */
#include "ui/panels/TrackChannelPanel.h"
#include "services/StatusClientService.h"
#include "services/TrackClientService.h"
#include "ui/widgets/NotificationButton.h"
#include "ui/widgets/SwitchButton.h"
#include "ui/widgets/UnreadMark.h"

#include "ErrorWatch.h"
#include "LoadChecks.h"
#include "ModelBench.h"
#include "RecordedCommands.h"
#include "TestMain.h"

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string TrackChannelService = "/Zelvorin.Norvex.Track.GrpcService/";
const std::string TrackChannelStatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";

// Values stored on the double as the controller's own.
void serveTrackMemories(ControllerDouble& controller)
{
    // The values are stored under the setter's name, in the setter's message type; the panel is
    // expected to show the same numbers after its load.
    Norvex::Track::SetMpcRequest mpc;
    mpc.set_enable(true);
    mpc.set_angle(12.5);
    controller.setValues(TrackChannelService + "SetMpc", mpc);
    Norvex::Track::SetRateMemoryRequest rate;
    rate.set_enable(true);
    rate.set_timeout(5000);
    rate.set_filterperiod(2000);
    controller.setValues(TrackChannelService + "SetRateMemory", rate);
    Norvex::Track::SetPositionMemoryRequest position;
    position.set_enable(true);
    controller.setValues(TrackChannelService + "SetPositionMemory", position);
}

// A setting the operator changes `steps` times while the first change is out, at a controller
// that answers each one late, taking or refusing it.
struct WhileOutRow
{
    const char* tag;
    // Steps count from 0, so an edit can give a different value each time.
    std::function<void(TrackChannelPanel&, int step)> edit;
    int steps;
    bool refused;
    // The exact commands in order. It can be shorter than the number of edits, because a waiting
    // change is replaced by a later one.
    QStringList sent;
    std::function<QVariant(TrackChannelPanel&)> shown;
    // What shown() must return once all answers are in: the last value taken, or the stored one
    // after a refusal.
    QVariant ends;
};

// Types 20, 30 and 40 for steps 0, 1 and 2.
void typeAngle(TrackChannelPanel& panel, int step)
{
    panel.mpcAngle()->setValue(20.0 + 10.0 * step);
    // setValue() does not emit editingFinished(), which normally follows Enter or loss of focus,
    // so it is emitted by hand.
    emit panel.mpcAngle()->editingFinished();
}

// Returns a QVariant so that switch states and angles fit in one table.
QVariant mpcShown(TrackChannelPanel& panel)
{
    return panel.mpc()->isChecked();
}

QVariant angleShown(TrackChannelPanel& panel)
{
    return panel.mpcAngle()->value();
}

// clang-format off
const std::vector<WhileOutRow> whileOutRows = {
    {"mpc switch twice", [](TrackChannelPanel& panel, int) { panel.mpc()->click(); }, 2, false,
     {"SetMpc angle: 12.5", "SetMpc enable: true angle: 12.5"}, mpcShown, true},
    {"mpc switch three times", [](TrackChannelPanel& panel, int) { panel.mpc()->click(); }, 3, false,
     {"SetMpc angle: 12.5", "SetMpc angle: 12.5"}, mpcShown, false},
    {"mpc switch three times, refused", [](TrackChannelPanel& panel, int) { panel.mpc()->click(); }, 3, true,
     {"SetMpc angle: 12.5", "SetMpc angle: 12.5"}, mpcShown, true},
    {"angle typed three times", typeAngle, 3, false,
     {"SetMpc enable: true angle: 20", "SetMpc enable: true angle: 40"}, angleShown, 40.0},
    {"angle typed twice, refused", typeAngle, 2, true,
     {"SetMpc enable: true angle: 20", "SetMpc enable: true angle: 30"}, angleShown, 12.5},
};
// clang-format on

} // namespace

class TestTrackChannelPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestTrackChannelPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadSendsNothing();
    void edits();
    void memoryFlashing();
    void unreadSettingGoesOutOnlyChanged();
    void editsWhileOut_data();
    void editsWhileOut();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestTrackChannelPanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// The order matters: the service is up before values are stored, and the values are stored before
// a panel can read them.
void TestTrackChannelPanel::init()
{
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->addService<TrackClientService>());
    QVERIFY(bench->startServing());
    serveTrackMemories(*bench->controller);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(TrackChannelStatusStream));
    // Removes the traffic of login and stream start from the record.
    bench->controller->clearCalls();
}

void TestTrackChannelPanel::cleanup()
{
    bench.reset();
}

void TestTrackChannelPanel::loadSendsNothing()
{
    TrackChannelPanel panel(*bench->data);
    QVERIFY(loadsSettle(panel));
    QVERIFY(panel.mpc()->isChecked());
    QCOMPARE(panel.mpcAngle()->value(), 12.5);
    // These are the values from serveTrackMemories(), none of which is a default, so a panel that
    // read nothing would fail.
    QVERIFY(panel.rateMemory()->isChecked());
    QCOMPARE(panel.rateMemoryTime()->value(), 5000);
    QCOMPARE(panel.rateMemoryFilter()->value(), 2000);
    QVERIFY(panel.positionMemory()->isChecked());
    QVERIFY(panel.positionMemory()->isEnabled());
    // Rate memory off disables position memory, whose check stays as reported.
    panel.onRateMemoryChanged(false, 3000, 1000);
    QVERIFY(!panel.positionMemory()->isEnabled());
    QVERIFY(panel.positionMemory()->isChecked());
    // Calls the handlers directly with values that differ from those shown, as a change reported
    // by the controller would. They may move the controls but must not send anything back.
    panel.onMpcChanged(false, 3.0);
    panel.onPositionMemoryChanged(false);
    // Nothing can be waited for when no call is expected, so this leaves time for a stray one to
    // be recorded.
    QTest::qWait(100);
    QCOMPARE(recordedCommands(*bench->controller, TrackChannelService), QStringList());
}

void TestTrackChannelPanel::edits()
{
    TrackChannelPanel panel(*bench->data);
    panel.show();
    QVERIFY(loadsSettle(panel));
    struct Row
    {
        const char* name;
        std::function<void()> edit;
        std::string method;
        QString line;
    };
    // The rows run one after another on the same panel and build on each other. The first click
    // turns MPC off, so the angle row's command has no "enable"; the rate memory row does the same
    // for the time row.
    const Row rows[] = {
        {"mpc switch", [&] { panel.mpc()->click(); }, "SetMpc", QStringLiteral("SetMpc angle: 12.5")},
        {"mpc angle",
         [&] {
             panel.mpcAngle()->setValue(20.25);
             emit panel.mpcAngle()->editingFinished();
         },
         "SetMpc", QStringLiteral("SetMpc angle: 20.25")},
        {"rate memory", [&] { panel.rateMemory()->click(); }, "SetRateMemory",
         QStringLiteral("SetRateMemory timeout: 5000 filterPeriod: 2000")},
        {"rate memory time",
         [&] {
             panel.rateMemoryTime()->setValue(7000);
             emit panel.rateMemoryTime()->editingFinished();
         },
         "SetRateMemory", QStringLiteral("SetRateMemory timeout: 7000 filterPeriod: 2000")},
    };
    for (const Row& row : rows) {
        bench->controller->clearCalls();
        row.edit();
        QVERIFY2(bench->controller->waitForRequests(TrackChannelService + row.method, 1, ModelBench::Timeout),
                 row.name);
        // The request has arrived; the short wait lets a second, unwanted one show up before the
        // exact comparison.
        QTest::qWait(50);
        QCOMPARE(recordedCommands(*bench->controller, TrackChannelService), QStringList{row.line});
    }
    bench->controller->clearCalls();
    // The rows above left rate memory off, which disables the position memory switch, and a click
    // on a disabled switch does nothing. This turns it on again.
    panel.onRateMemoryChanged(true, 5000, 2000);
    panel.positionMemory()->click();
    QVERIFY(bench->controller->waitForRequests(TrackChannelService + "SetPositionMemory", 1, ModelBench::Timeout));
    // Position memory was on, so the click turns it off; false is the default and is not printed,
    // which leaves the bare method name.
    QCOMPARE(recordedCommands(*bench->controller, TrackChannelService),
             QStringList{QStringLiteral("SetPositionMemory")});
}

void TestTrackChannelPanel::memoryFlashing()
{
    TrackChannelPanel panel(*bench->data);
    Norvex::Status::Status status;
    status.mutable_track()->mutable_ratememory()->set_enabled(true);
    status.mutable_track()->mutable_ratememory()->set_active(true);
    // Fed straight into the model, so there is no stream to wait for.
    bench->data->statusModel.onStatus(status);
    QVERIFY(panel.rateMemory()->isFlashing());
    QVERIFY(!panel.positionMemory()->isFlashing());
    status.mutable_track()->mutable_positionmemory()->set_active(true);
    // Only active is cleared while enabled stays true, so flashing follows active alone.
    status.mutable_track()->mutable_ratememory()->set_active(false);
    bench->data->statusModel.onStatus(status);
    QVERIFY(!panel.rateMemory()->isFlashing());
    QVERIFY(panel.positionMemory()->isFlashing());
}

// A setting that could not be read shows unread; leaving its field unchanged sends nothing (what
// it shows is not the controller's value), a change the operator makes goes out and, stored,
// is what the controller holds.
void TestTrackChannelPanel::unreadSettingGoesOutOnlyChanged()
{
    CallScript refused;
    refused.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "denied");
    // Scripted before the panel is built, because the panel reads the setting while it loads.
    bench->controller->script(TrackChannelService + "GetMpc", refused);
    TrackChannelPanel panel(*bench->data);
    panel.show();
    QVERIFY(loadsSettle(panel));
    QVERIFY(isMarkedUnread(panel.mpcAngle()));
    QVERIFY(isMarkedUnread(panel.mpc()));
    QVERIFY(panel.mpcAngle()->toolTip().contains(unreadText()));
    QVERIFY(!isMarkedUnread(panel.rateMemory()));
    bench->controller->clearCalls();

    emit panel.mpcAngle()->editingFinished();
    // This edit serves as a marker: once its command has arrived, a list holding nothing else
    // shows that leaving the unread angle field sent nothing.
    panel.rateMemoryTime()->setValue(7000);
    emit panel.rateMemoryTime()->editingFinished();
    QVERIFY(bench->controller->waitForRequests(TrackChannelService + "SetRateMemory", 1, ModelBench::Timeout));
    QCOMPARE(recordedCommands(*bench->controller, TrackChannelService),
             QStringList{QStringLiteral("SetRateMemory enable: true timeout: 7000 filterPeriod: 2000")});

    bench->controller->clearCalls();
    panel.mpcAngle()->setValue(20.25);
    emit panel.mpcAngle()->editingFinished();
    QVERIFY(bench->controller->waitForRequests(TrackChannelService + "SetMpc", 1, ModelBench::Timeout));
    QCOMPARE(recordedCommands(*bench->controller, TrackChannelService),
             QStringList{QStringLiteral("SetMpc angle: 20.25")});
    // Waits, because the mark goes only after the answer, while the request is already seen above.
    QTRY_VERIFY(!isMarkedUnread(panel.mpcAngle()));
    QVERIFY(!panel.mpcAngle()->toolTip().contains(unreadText()));
}

void TestTrackChannelPanel::editsWhileOut_data()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(whileOutRows.size()); ++row)
        QTest::addRow("%s", whileOutRows[size_t(row)].tag) << row;
}

// Changes made while the one before is out are not lost: the last one goes out once that one
// landed (one still waiting is replaced), and the controls end showing what the controller took,
// or after a refusal of the last one what it holds.
void TestTrackChannelPanel::editsWhileOut()
{
    QFETCH(int, row);
    const WhileOutRow& entry = whileOutRows[size_t(row)];
    TrackChannelPanel panel(*bench->data);
    QVERIFY(loadsSettle(panel));
    CallScript late;
    // Long enough for the loop below to make all its edits while the first call is still
    // unanswered.
    late.delay = std::chrono::milliseconds(400);
    if (entry.refused) {
        late.statusCode = 10;
        late.description = "busy";
    }
    bench->controller->script(TrackChannelService + "SetMpc", late);
    bench->controller->clearCalls();

    ErrorWatch watch;
    for (int step = 0; step < entry.steps; ++step)
        entry.edit(panel, step);
    // Three typed angles give 20 and 40: 20 goes out at once, 30 waits and is replaced by 40.
    QTRY_COMPARE_WITH_TIMEOUT(recordedCommands(*bench->controller, TrackChannelService), entry.sent, 20000);
    QVERIFY(bench->settle());
    // Each refused call raises its own error, so the refused rows expect two and the others none.
    QTRY_COMPARE(watch.seen.shown, entry.refused ? int(entry.sent.size()) : 0);
    // Compared again after everything has settled, to catch a further command sent late.
    QCOMPARE(recordedCommands(*bench->controller, TrackChannelService), entry.sent);
    // With 20 and 30 both refused, the angle goes back to the stored 12.5.
    QCOMPARE(entry.shown(panel), entry.ends);
}

NORVEX_ISOLATED_TEST_MAIN(TestTrackChannelPanel)
#include "tst_trackchannelpanel.moc"
