/*
 * Checks what StatusModel reports and plots when a controller double sends it status messages. One
 * logged-in bench serves the whole run, while init() gives each test a new model and a new status
 * stream. Most tests build messages with the helpers below, send them one at a time through
 * deliver(), which waits for statusReceived, and then compare the recorded signals or the plot
 * containers. Because the model compares each status with earlier ones, the order of deliveries
 * decides which signals are expected. oneTurnTakesWhatArrived() calls the model directly instead,
 * to fix what arrives together.
 */
#include "LogCapture.h"
#include "ModelBench.h"
#include "TestMain.h"

#include "app/StatusModel.h"
#include "services/MotionClientService.h"
#include "services/StatusClientService.h"

#include "status.pb.h"

#include <qcustomplot.h>

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;
using Norvex::Status::AxisStatus;
using ControllerStatus = Norvex::Status::Status;
using Norvex::Status::TrackChannelStatus;

namespace {

const std::string ControllerStatusPath = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
// Upper bound of the waits in milliseconds; each wait ends as soon as its condition holds, so only
// a failing test takes this long.
constexpr int StatusWaitMs = 10000;
const double StatusNaN = std::numeric_limits<double>::quiet_NaN();

// Every signal of the model, in the order emitted, as "name(argument,...)".
class StatusSignalLog : public QObject
{
    Q_OBJECT

public:
    // Starts at methodOffset(), so only signals declared by the source's own class are logged, not
    // those inherited from QObject such as destroyed().
    explicit StatusSignalLog(QObject& source)
    {
        const QMetaObject& meta = *source.metaObject();
        const QMetaMethod record = metaObject()->method(metaObject()->indexOfSlot("record()"));
        for (int index = meta.methodOffset(); index < meta.methodCount(); ++index) {
            const QMetaMethod method = meta.method(index);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            // The spy has to be connected before record(): direct connections run in the order
            // they were made, so the arguments are already in the spy when record() looks for
            // them.
            spies[index] = std::make_unique<QSignalSpy>(&source, method);
            connect(&source, method, this, record);
        }
    }

    QStringList entries;

private slots:
    void record()
    {
        // The sender's method index is the same number the constructor used as key, so it finds
        // both the spy holding the arguments and the signal's name. It is valid only while a
        // signal is calling this slot.
        const int index = senderSignalIndex();
        // Taking the entry out keeps each spy empty between signals, so the last entry is the one
        // of the current emission.
        const QList<QVariant> arguments = spies.at(index)->takeLast();
        QStringList texts;
        for (const QVariant& argument : arguments)
            texts << text(argument);
        entries << QString::fromLatin1(sender()->metaObject()->method(index).name()) + '(' + texts.join(',') + ')';
    }

private:
    static QString text(const QVariant& value)
    {
        // Lists become "[5,3]", which keeps their order visible; an empty list becomes "[]".
        if (value.metaType() == QMetaType::fromType<QList<int>>()) {
            QStringList items;
            for (int item : value.value<QList<int>>())
                items << QString::number(item);
            return '[' + items.join(',') + ']';
        }
        // QString::number() writes six significant digits by default, so -0.65 appears as "-0.65"
        // and a NaN as "nan". The expected texts rely on this form.
        if (value.metaType() == QMetaType::fromType<double>())
            return QString::number(value.toDouble());
        // Enumerations are written as their number, which is why the expected texts hold entries
        // such as servoModeChanged(3).
        if (value.metaType().flags() & QMetaType::IsEnumeration)
            return QString::number(value.toInt());
        return value.toString();
    }

    std::map<int, std::unique_ptr<QSignalSpy>> spies;
};

// Two axes whose servos are fine, at `time` ms, without tracking channels.
ControllerStatus healthy(qint64 time = 0)
{
    ControllerStatus status;
    status.set_time(time);
    // Both servos have to be okay for the model to report no faults; fields not set here keep
    // their protobuf defaults, such as position 0.
    for (int axis = 0; axis < 2; ++axis) {
        AxisStatus* entry = status.add_axis();
        entry->set_axis(static_cast<Axis>(axis));
        entry->set_servookay(true);
    }
    return status;
}

TrackChannelStatus* addChannel(ControllerStatus& status, double rssi)
{
    TrackChannelStatus* channel = status.mutable_track()->add_channels();
    // The size already includes the new entry, so the first channel gets number 0 and each number
    // equals the channel's index. The returned pointer belongs to the status and must not outlive
    // it.
    channel->set_channel(status.track().channels_size() - 1);
    channel->set_rssi(rssi);
    return channel;
}

// A status whose channels carry the given RSSI values; each channel's error is (rssi/100, 1).
ControllerStatus tracking(qint64 time, QList<double> rssi, int activeChannel)
{
    ControllerStatus status = healthy(time);
    // The two axes get different positions, so that a plot series fed from the wrong axis shows up
    // as 10 in place of 20 or the reverse.
    status.mutable_axis(0)->set_positionactual(10.0);
    status.mutable_axis(1)->set_positionactual(20.0);
    status.mutable_track()->set_activechannel(activeChannel);
    for (double value : rssi) {
        TrackChannelStatus* channel = addChannel(status, value);
        channel->mutable_error()->set_az(value / 100.0);
        channel->mutable_error()->set_el(1.0);
        // Only the azimuth bandwidth and the elevation estimate are set; their counterparts stay
        // 0, so a swap of the two directions changes the plotted values.
        channel->mutable_dynamicbandwidth()->set_az(2.0);
        channel->mutable_dynamicsestimate()->set_el(3.0);
    }
    return status;
}

// Works on its own copy, so a base status can be used in several rows without one change leaking
// into the next.
template <class Change>
ControllerStatus changed(ControllerStatus status, Change change)
{
    change(status);
    return status;
}

// The time keys of all points in container order, in seconds, although the statuses carry
// milliseconds.
QList<double> keys(const QCPGraphDataContainer& container)
{
    QList<double> result;
    for (auto point = container.constBegin(); point != container.constEnd(); ++point)
        result << point->key;
    return result;
}

// One row of channelsPastTheLimit(). Channel numbers count from 0, so the sixteenth channel is 15
// and 16 is the first one past the limit.
struct ChannelLimitCase
{
    const char* tag;
    int channels;       // in both statuses
    int changedChannel; // whose RSSI the second status changes
    int active;         // the active channel of both
    QStringList signalsOfTheSecond;
    bool seriesPoints; // the tracking series got points
};

const std::vector<ChannelLimitCase>& channelLimitCases()
{
    // Rows one and two lie on either side of the limit. In the third, channel 18 does exist among
    // the 20 of the status, yet the tracking series stay empty because it is past the sixteenth.
    static const std::vector<ChannelLimitCase> cases = {
        {"a change past the sixteenth channel is ignored", 20, 17, 0, {"statusReceived()"}, true},
        {"a change on the sixteenth is not", 20, 15, 0, {"channelRssiChanged(15,-1)", "statusReceived()"}, true},
        {"an active channel past the sixteenth has no points", 20, 3, 18,
         {"channelRssiChanged(3,-1)", "statusReceived()"}, false},
        {"sixteen channels in all", 16, 15, 15, {"channelRssiChanged(15,-1)", "statusReceived()"}, true},
    };
    return cases;
}

} // namespace

// Lets the protobuf message travel in a QVariant, which the test data columns and their QFETCH
// need.
Q_DECLARE_METATYPE(ControllerStatus)

class TestStatusModel : public QObject
{
    Q_OBJECT

public:
    explicit TestStatusModel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void startsInTheResetState();
    void signalsOfTheLastStatus_data();
    void signalsOfTheLastStatus();
    void plotPoints_data();
    void plotPoints();
    void thirtySecondWindow_data();
    void thirtySecondWindow();
    void streamsStoppedResets();
    void axesOverAStatusWithoutThem();
    void followsTheAntenna();
    void oneTurnTakesWhatArrived_data();
    void oneTurnTakesWhatArrived();
    void channelsPastTheLimit_data();
    void channelsPastTheLimit();

private:
    bool deliver(const ControllerStatus& status);
    bool deliverAll(const QList<ControllerStatus>& statuses);

    // Empty when the tests can run; otherwise the reason, which initTestCase() puts into the skip
    // message.
    QString isolationError;
    // Built once in initTestCase() and shared by all tests, so whatever a test starts on it has to
    // be stopped again in cleanup().
    std::unique_ptr<ModelBench> bench;
    // Does not own the service; a QPointer turns null by itself when the service is destroyed with
    // its owner.
    QPointer<MotionClientService> motion;
    // Constructed from the bench's data and declared after the bench, so it is destroyed before
    // it.
    std::unique_ptr<StatusModel> model;
    // Counts the statusReceived signals of the current model; deliver() waits for this count to
    // rise.
    std::unique_ptr<QSignalSpy> received;
};

void TestStatusModel::initTestCase()
{
    // A skip here keeps all test functions from running, so none of them has to check for a
    // missing bench.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable("the application data listens for beacons, so it needs a network namespace of its own, and "
                         + isolationError));
    bench = std::make_unique<ModelBench>();
    motion = bench->addService<MotionClientService>();
    QVERIFY(motion);
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
}

void TestStatusModel::cleanupTestCase()
{
    // Does nothing after a skip, when no bench was built.
    bench.reset();
}

// Every test starts with a model built afresh, which follows the streams from their next start.
void TestStatusModel::init()
{
    // The model has to exist before the streams are stopped, because the stop is what puts it into
    // the reset state that the tests start from.
    model = std::make_unique<StatusModel>(*bench->data);
    received = std::make_unique<QSignalSpy>(model.get(), &StatusModel::statusReceived);
    // The stream of the previous test must be gone before the new one counts.
    bench->data->clientChannel.stopAsyncStreams();
    // Waiting for zero open streams first makes the later wait for one open stream mean the new
    // stream and not the old one.
    QVERIFY(
        QTest::qWaitFor([this] { return bench->controller->openStreams(ControllerStatusPath) == 0; }, StatusWaitMs));
    bench->data->clientChannel.startAsyncStreams();
    QVERIFY(bench->controller->waitForOpenStreams(ControllerStatusPath, 1, 5s));
    // The stop reset the model once already.
    received->clear();
}

void TestStatusModel::cleanup()
{
    // Done after each test, so that an antenna left running by a test that failed half way cannot
    // push statuses into the next one.
    bench->controller->stopAntenna();
    // The spy goes before the model it watches.
    received.reset();
    model.reset();
}

bool TestStatusModel::deliver(const ControllerStatus& status)
{
    // Counted before the push, so a status that arrives quickly is not missed.
    const qsizetype before = received->count();
    if (bench->controller->push(ControllerStatusPath, status) != 1)
        return false;
    // The wait runs the event loop, and the model's signals are emitted from within it. When it
    // returns true, the slots connected to that statusReceived have run as well.
    return QTest::qWaitFor([&] { return received->count() > before; }, StatusWaitMs);
}

bool TestStatusModel::deliverAll(const QList<ControllerStatus>& statuses)
{
    // Waits for each status before sending the next. Statuses that arrive together are taken in
    // one turn with a single report, and the earlier ones would then not act as a base for
    // comparison of their own.
    for (const ControllerStatus& status : statuses)
        if (!deliver(status))
            return false;
    return true;
}

void TestStatusModel::startsInTheResetState()
{
    // The reset status has two axes whose servo flags are at their default of false, and that
    // counts as a fault until a status says otherwise.
    QVERIFY(model->faults());
    QVERIFY(!model->warnings());
    QVERIFY(!model->hasStatus());
    // The two axes are there although hasStatus() is false, so the axis entries can be read before
    // anything has arrived.
    QCOMPARE(model->status().axis_size(), 2);
    QCOMPARE(model->status().track().channels_size(), 0);
    for (int series = 0; series < StatusModel::SeriesCount; ++series) {
        // The containers exist from the start and are merely empty, so a graph can take hold of
        // them before the first status.
        QVERIFY(model->plotData(series));
        QVERIFY(model->plotData(series)->isEmpty());
    }
}

void TestStatusModel::signalsOfTheLastStatus_data()
{
    // The last status of a row is the one whose signals are expected; those before it only set the
    // base. A row with a single status is compared with the reset state.
    QTest::addColumn<QList<ControllerStatus>>("statuses");
    QTest::addColumn<QStringList>("expected");

    // Against the reset state, axis fields are reported only where they differ, so axis 1 tells
    // just its servo. A channel that is new reports all its fields, even a frequency still at 0.
    // Going from two channels to one, in a later row, likewise reports the remaining channel in
    // full.
    ControllerStatus full = healthy(1500);
    full.set_servomode(SM_On);
    full.mutable_axis(0)->set_positionactual(12.5);
    addChannel(full, -70.0)->set_frequencyband("S");
    // clang-format off
    QTest::newRow("first status after a reset") << QList<ControllerStatus>{full} << QStringList{
        "timeTick(1500)",
        "timeChanged(1500)",
        "servoModeChanged(3)",
        "positionActualChanged(0,12.5)",
        "servoOkayChanged(0,true)",
        "servoOkayChanged(1,true)",
        "channelCountChanged(1)",
        "channelFrequencyBandChanged(0,S)",
        "channelFrequencyChanged(0,0)",
        "channelBeamwidthChanged(0,0)",
        "channelRssiChanged(0,-70)",
        "channelDqmChanged(0,0)",
        "channelStrobesActiveChanged(0,false)",
        "channelReceiverConnectedChanged(0,false)",
        "channelErrorChanged(0,0,0)",
        "channelSaturatedChanged(0,false)",
        "channelAcquiredChanged(0,false)",
        "channelHysteresisActiveChanged(0,false)",
        "faultsChanged(false)",
        "statusReceived()",
    };
    // Equal to the state after a reset, two axes with default values at time 0, so nothing but the
    // arrival itself is reported.
    QTest::newRow("the reset status again") << QList<ControllerStatus>{changed(ControllerStatus(), [](ControllerStatus& s) {
        s.add_axis();
        s.add_axis();
    })} << QStringList{"statusReceived()"};

    // The tick follows the whole second, time / 1000 in integers: 999 gives 0 and 1000 gives 1, so
    // it ticks, while 1000 and 1999 both give 1 and do not.
    QTest::newRow("999 then 1000 ms ticks") << QList<ControllerStatus>{healthy(999), healthy(1000)}
                                            << QStringList{"timeTick(1000)", "timeChanged(1000)", "statusReceived()"};
    QTest::newRow("1000 then 1999 ms does not") << QList<ControllerStatus>{healthy(1000), healthy(1999)}
                                                << QStringList{"timeChanged(1999)", "statusReceived()"};
    QTest::newRow("back within the same second") << QList<ControllerStatus>{healthy(2500), healthy(2001)}
                                                 << QStringList{"timeChanged(2001)", "statusReceived()"};
    // Any change of the whole second ticks, backwards too: 2500 gives 2 and 1999 gives 1. In the
    // row before, 2001 still gives 2.
    QTest::newRow("a whole second back ticks") << QList<ControllerStatus>{healthy(2500), healthy(1999)}
                                               << QStringList{"timeTick(1999)", "timeChanged(1999)", "statusReceived()"};
    // clang-format on

    const auto codes = [](QList<int> az) {
        return changed(healthy(), [az](ControllerStatus& s) {
            // The codes go into axis 0 in the order given; axis 1 never has any, so only signals
            // for axis 0 may appear.
            for (int code : az)
                s.mutable_axis(0)->add_faultcodes(code);
        });
    };
    // clang-format off
    QTest::newRow("fault codes reordered") << QList<ControllerStatus>{codes({3, 5}), codes({5, 3})}
                                           << QStringList{"faultCodesChanged(0,[5,3])", "statusReceived()"};
    // The lists are compared with their order: {3, 5} after {3, 5} is silent, but {5, 3} in the
    // row above counts as a change.
    QTest::newRow("fault codes unchanged") << QList<ControllerStatus>{codes({3, 5}), codes({3, 5})}
                                           << QStringList{"statusReceived()"};
    QTest::newRow("fault codes cleared") << QList<ControllerStatus>{codes({3}), codes({})}
                                         << QStringList{"faultCodesChanged(0,[])", "statusReceived()"};
    // clang-format on

    const ControllerStatus slaved =
        changed(healthy(), [](ControllerStatus& s) { s.mutable_axis(1)->set_slaveposition(42.25); });
    // The signal carries the flag and the position together, so a flip of the flag alone reports
    // the unchanged 42.25 again.
    QTest::newRow("slave valid flips, position kept") << QList<ControllerStatus>{
        slaved, changed(slaved, [](ControllerStatus& s) {
            s.mutable_axis(1)->set_slavevalid(true);
        })} << QStringList{"slaveChanged(1,true,42.25)", "statusReceived()"};

    // One failing servo out of two is enough for a fault, and faultsChanged comes after the
    // signals of the axes.
    QTest::newRow("azimuth servo fails: its signal, then the fault") << QList<ControllerStatus>{
        healthy(), changed(healthy(), [](ControllerStatus& s) {
            s.mutable_axis(0)->set_servookay(false);
        })} << QStringList{"servoOkayChanged(0,false)", "faultsChanged(true)", "statusReceived()"};

    const ControllerStatus oneAxis = changed(healthy(), [](ControllerStatus& s) {
        s.mutable_axis()->RemoveLast();
        // The remaining axis differs from healthy() in both servo and position, so the silence
        // expected below shows that the axes were not compared at all, not that they were equal.
        s.mutable_axis(0)->set_servookay(false);
        s.mutable_axis(0)->set_positionactual(7.0);
    });
    // clang-format off
    QTest::newRow("one axis: no axis signals, faults kept") << QList<ControllerStatus>{healthy(), oneAxis}
                                                            << QStringList{"statusReceived()"};
    // Told against the last status with both axes: what the views show of them.
    QTest::newRow("two axes after one: against the last two, faults updated")
        << QList<ControllerStatus>{healthy(), oneAxis, changed(healthy(), [](ControllerStatus& s) {
                             // These values equal those of oneAxis, so a comparison with the
                             // status just before would report neither. The signals appear because
                             // the base is still healthy(), with position 0 and the servo okay;
                             // faults are worked out anew at the same time.
                             s.mutable_axis(0)->set_servookay(false);
                             s.mutable_axis(0)->set_positionactual(7.0);
                         })}
        << QStringList{"positionActualChanged(0,7)", "servoOkayChanged(0,false)", "faultsChanged(true)",
                       "statusReceived()"};

    QTest::newRow("mode states in their order")
        << QList<ControllerStatus>{healthy(), changed(healthy(), [](ControllerStatus& s) {
                             // Four different states are used, so a mode paired with another
                             // mode's state would be noticed. The signals follow the model's own
                             // order and not that of these calls: track is set first but reported
                             // last, as mode 5.
                             auto* state = s.mutable_axis(0)->mutable_modestate();
                             state->set_track(AOMS_Active);
                             state->set_slave(AOMS_Inactive);
                             state->set_search(AOMS_Transition);
                             state->set_standby(AOMS_Acquire);
                             s.mutable_axis(0)->set_modeactive(AOM_Track);
                         })}
        << QStringList{"activeModeChanged(0,5)",       "modeStateChanged(0,1,4)", "modeStateChanged(0,4,2)",
                       "modeStateChanged(0,3,1)", "modeStateChanged(0,5,3)", "statusReceived()"};
    // clang-format on

    const ControllerStatus twoChannels = tracking(0, {-60.0, -65.0}, 0);
    // clang-format off
    QTest::newRow("channel changes in their order")
        << QList<ControllerStatus>{twoChannels, changed(twoChannels, [](ControllerStatus& s) {
                             // A channel that was already there reports only what changed, and in
                             // another order than a new one: here the error and the acquired flag
                             // come before the strobes and the receiver. The error signal carries
                             // both parts, so the unchanged -0.65 is sent with the new 0.5. The
                             // markup in the band is passed on as it is, unescaped.
                             TrackChannelStatus* c = s.mutable_track()->mutable_channels(1);
                             c->set_receiverconnected(true);
                             c->set_strobesvalid(true);
                             c->set_isacquired(true);
                             c->mutable_error()->set_el(0.5);
                             c->set_frequencyband("<b>L</b>");
                         })}
        << QStringList{"channelFrequencyBandChanged(1,<b>L</b>)", "channelErrorChanged(1,-0.65,0.5)",
                       "channelAcquiredChanged(1,true)", "channelStrobesActiveChanged(1,true)",
                       "channelReceiverConnectedChanged(1,true)", "statusReceived()"};
    // mpcChanged and overheadPassChanged carry no values, so a receiver has to read them from the
    // model. rateMemoryChanged has two flags, of which only the second changes here.
    QTest::newRow("track settings")
        << QList<ControllerStatus>{twoChannels, changed(twoChannels, [](ControllerStatus& s) {
                             auto* track = s.mutable_track();
                             track->set_autogainselect(true);
                             track->mutable_multipathclip()->set_angle(2.5);
                             track->mutable_ratememory()->set_active(true);
                             track->mutable_overheadpass()->set_enabled(true);
                             track->set_activechannel(1);
                         })}
        << QStringList{"autoGainSelectChanged(true)", "mpcChanged()",       "rateMemoryChanged(false,true)",
                       "overheadPassChanged()",       "activeChannelChanged(1)", "statusReceived()"};
    // clang-format on

    const ControllerStatus farChannel = tracking(0, {-60.0}, 9);
    // clang-format off
    QTest::newRow("active channel outside the list")
        << QList<ControllerStatus>{twoChannels, farChannel}
        << QStringList{"activeChannelChanged(9)",         "channelCountChanged(1)",
                       "channelFrequencyBandChanged(0,)", "channelFrequencyChanged(0,0)",
                       "channelBeamwidthChanged(0,0)",    "channelRssiChanged(0,-60)",
                       "channelDqmChanged(0,0)",          "channelStrobesActiveChanged(0,false)",
                       "channelReceiverConnectedChanged(0,false)", "channelErrorChanged(0,-0.6,1)",
                       "channelSaturatedChanged(0,false)", "channelAcquiredChanged(0,false)",
                       "channelHysteresisActiveChanged(0,false)", "statusReceived()"};
    // clang-format on

    const ControllerStatus notANumber = changed(tracking(0, {-60.0}, 0), [](ControllerStatus& s) {
        s.mutable_axis(0)->set_positionactual(StatusNaN);
        // Set after tracking() has derived the channel error from -60, so the error stays at -0.6
        // and only the RSSI and the position are NaN.
        s.mutable_track()->mutable_channels(0)->set_rssi(StatusNaN);
    });
    // NaN is unequal even to itself, so the second, identical status reports both fields again,
    // while every other field stays silent.
    QTest::newRow("NaN is reported with every status")
        << QList<ControllerStatus>{notANumber, notANumber}
        << QStringList{"positionActualChanged(0,nan)", "channelRssiChanged(0,nan)", "statusReceived()"};
}

// The signals of the last status of a row, each compared with the status before it.
void TestStatusModel::signalsOfTheLastStatus()
{
    QFETCH(QList<ControllerStatus>, statuses);
    QFETCH(QStringList, expected);
    // All statuses but the last go out before the log is attached, so the log holds the signals of
    // the last one alone. With a single status nothing is sent here.
    QVERIFY(deliverAll(statuses.mid(0, statuses.size() - 1)));
    StatusSignalLog log(*model);
    QVERIFY(deliver(statuses.last()));
    QCOMPARE(log.entries, expected);
    // Compared as bytes, since NaN fields never compare equal.
    QCOMPARE(model->status().SerializeAsString(), statuses.last().SerializeAsString());
}

void TestStatusModel::plotPoints_data()
{
    QTest::addColumn<ControllerStatus>("status");
    // The first number is the point count of each axis series, the second that of each tracking
    // series.
    QTest::addColumn<QList<int>>("pointCounts"); // series 0 to 7, then 8 to 15
    QTest::addColumn<QList<double>>("values");   // of series 0 to 15 where there is a point

    // Series 2 and 3 are the actual positions 10 and 20 that tracking() sets; the other axis
    // series stay at 0.
    const QList<double> axes = {0, 0, 10, 20, 0, 0, 0, 0};
    // clang-format off
    QTest::newRow("active channel 2 of 3")
        << tracking(4000, {-60, -65, -80}, 2) << QList<int>{1, 1}
        << axes + QList<double>{-0.8, 1, std::hypot(0.8, 1.0), 2, 0, 0, 3, -80};
    // The error is -50 / 100 = -0.5 in azimuth and 1 in elevation, and the third tracking series
    // is the length of the two together. The last series is the RSSI itself.
    QTest::newRow("active channel 0 of 1")
        << tracking(4000, {-50}, 0) << QList<int>{1, 1}
        << axes + QList<double>{-0.5, 1, std::hypot(0.5, 1.0), 2, 0, 0, 3, -50};
    // Two channels have the numbers 0 and 1, so 2 is just past the end. The tracking series get
    // nothing, while the axis series still get their points.
    QTest::newRow("active channel past the list") << tracking(4000, {-60, -65}, 2) << QList<int>{1, 0} << axes;
    QTest::newRow("negative active channel") << tracking(4000, {-60}, -1) << QList<int>{1, 0} << axes;
    // Without any channel the axis series stay empty too, although both axes are present.
    QTest::newRow("no channels") << healthy(4000) << QList<int>{0, 0} << QList<double>{};
    // The reverse case: the axis series need both axes, the tracking series do not.
    QTest::newRow("one axis") << changed(tracking(4000, {-50}, 0), [](ControllerStatus& s) { s.mutable_axis()->RemoveLast(); })
                              << QList<int>{0, 1} << QList<double>{-0.5, 1, std::hypot(0.5, 1.0), 2, 0, 0, 3, -50};
    // The NaN RSSI also makes the azimuth error and the length NaN. Each still adds a point, so
    // all series keep the same number of points.
    QTest::newRow("NaN values are kept as points")
        << changed(tracking(4000, {StatusNaN}, 0), [](ControllerStatus& s) { s.mutable_axis(0)->set_positioncommand(StatusNaN); })
        << QList<int>{1, 1} << QList<double>{StatusNaN, 0, 10, 20, 0, 0, 0, 0, StatusNaN, 1, StatusNaN, 2, 0, 0, 3, StatusNaN};
    // clang-format on
}

void TestStatusModel::plotPoints()
{
    QFETCH(ControllerStatus, status);
    QFETCH(QList<int>, pointCounts);
    QFETCH(QList<double>, values);
    QVERIFY(deliver(status));
    QList<double> seen;
    for (int series = 0; series < StatusModel::SeriesCount; ++series) {
        const QCPGraphDataContainer& container = *model->plotData(series);
        // Integer division picks the group: series 0 to 7 use the first count, 8 to 15 the second.
        QCOMPARE(container.size(), pointCounts.at(series / 8));
        if (container.isEmpty())
            continue;
        QCOMPARE(container.constBegin()->key, 4.0);
        // Empty series add nothing, so the position in this list is not the series number when one
        // of the groups has no points.
        seen << container.constBegin()->value;
    }
    QCOMPARE(seen.size(), values.size());
    for (int index = 0; index < values.size(); ++index) {
        if (std::isnan(values[index]))
            QVERIFY2(std::isnan(seen[index]), qPrintable(QString::number(index)));
        else
            QCOMPARE(seen[index], values[index]);
    }
}

void TestStatusModel::thirtySecondWindow_data()
{
    // Times are the status times in milliseconds, kept the expected point keys in seconds.
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QList<double>>("kept");

    // clang-format off
    QTest::newRow("exactly 30 s back stays") << QList<qint64>{1000, 11000, 31000} << QList<double>{1, 11, 31};
    // The oldest key allowed is the newest minus 30 s. From 31001 that is 1001, so the point at
    // 1000 goes; from 31000 in the row above it is exactly 1000, and the point stays.
    QTest::newRow("just over 30 s back goes") << QList<qint64>{1000, 11000, 31001} << QList<double>{11, 31.001};
    QTest::newRow("a long gap leaves the newest") << QList<qint64>{1000, 2000, 95000} << QList<double>{95};
    // The limit holds to the millisecond, not to the whole second: 30500 - 30000 = 500 keeps the
    // point at 500, and 30501 in the next row drops it.
    QTest::newRow("sub-second steps") << QList<qint64>{500, 29999, 30250, 30500} << QList<double>{0.5, 29.999, 30.25, 30.5};
    QTest::newRow("sub-second steps, first drops")
        << QList<qint64>{500, 29999, 30500, 30501} << QList<double>{29.999, 30.5, 30.501};
    // clang-format on
}

void TestStatusModel::thirtySecondWindow()
{
    QFETCH(QList<qint64>, times);
    QFETCH(QList<double>, kept);
    // With two axes and an active channel in range each status adds a point to all sixteen series,
    // so one expected list fits them all.
    for (qint64 time : times)
        QVERIFY(deliver(tracking(time, {-60}, 0)));
    for (int series = 0; series < StatusModel::SeriesCount; ++series)
        QCOMPARE(keys(*model->plotData(series)), kept);
}

// Stopped streams reset the model once and it no longer follows the stream.
void TestStatusModel::streamsStoppedResets()
{
    QVERIFY(deliver(tracking(5000, {-60, -61}, 1)));
    QVERIFY(!model->faults());
    QVERIFY(model->hasStatus());
    // Held across the stop, the way a graph would hold it, to see later whether the model emptied
    // this container or put another in its place.
    QSharedPointer<QCPGraphDataContainer> shared = model->plotData(3);
    QCOMPARE(shared->size(), 1);

    StatusSignalLog log(*model);
    // Starts as true, so the check below also fails if the lambda is never called.
    bool seenAsReceived = true;
    connect(model.get(), &StatusModel::statusReceived, this, [&] { seenAsReceived = model->hasStatus(); });
    // The reset takes place within this call: the checks that follow do not wait for anything.
    bench->data->clientChannel.stopAsyncStreams();
    // The reset status is no status of the controller's, already while it is reported.
    QVERIFY(!seenAsReceived);
    QVERIFY(!model->hasStatus());
    QCOMPARE(log.entries.count("statusReceived()"), 1);
    // The reset status has both servo flags false, so the fault returns, and it is reported after
    // the other changes and just before statusReceived.
    QCOMPARE(log.entries.mid(log.entries.size() - 2), (QStringList{"faultsChanged(true)", "statusReceived()"}));
    QVERIFY(log.entries.contains("channelCountChanged(0)"));
    QVERIFY(log.entries.contains("timeChanged(0)"));
    QVERIFY(model->faults());
    for (int series = 0; series < StatusModel::SeriesCount; ++series)
        QVERIFY(model->plotData(series)->isEmpty());
    // The graph's reference is the same container, emptied in place.
    QCOMPARE(shared.data(), model->plotData(3).data());

    QVERIFY(
        QTest::qWaitFor([this] { return bench->controller->openStreams(ControllerStatusPath) == 0; }, StatusWaitMs));
    bench->controller->push(ControllerStatusPath, tracking(9000, {-60}, 0));
    // Gives a status that was wrongly followed the time to arrive; without the pause the checks
    // below would pass too early.
    QTest::qWait(50);
    // One for the delivered status and one for the reset; the status pushed after the stop adds
    // none.
    QCOMPARE(received->count(), 2);
    QCOMPARE(model->status().time(), 0);
}

// A status without both axes changes nothing of them; the next one that has them, and the reset of
// the stop, is told against what the views were last told.
void TestStatusModel::axesOverAStatusWithoutThem()
{
    struct Row
    {
        const char* tag;
        int axesAfter; // of the status after the one without axes; -1: the streams stop instead
    };
    const Row rows[] = {{"a status with both axes, servos failing", 2}, {"the stop's reset", -1}};
    for (const Row& row : rows) {
        // Sets the base for the row: both servos okay is the last thing the views were told before
        // the log starts.
        QVERIFY2(deliver(healthy(1000)), row.tag);
        StatusSignalLog log(*model);
        ControllerStatus none;
        none.set_time(2000);
        QVERIFY2(deliver(none), row.tag);
        ControllerStatus one = healthy(2500);
        one.mutable_axis()->RemoveLast();
        // Differs from the base, yet must stay silent, because a status with one axis is not
        // compared.
        one.mutable_axis(0)->set_servookay(false);
        QVERIFY2(deliver(one), row.tag);
        QVERIFY2(!log.entries.join(' ').contains("servoOkayChanged"), qPrintable(log.entries.join(' ')));
        if (row.axesAfter == 2) {
            ControllerStatus failing = healthy(3000);
            // Axis 0 was already false in the status before, so its signal appears only if the
            // comparison reaches back to healthy(1000).
            failing.mutable_axis(0)->set_servookay(false);
            failing.mutable_axis(1)->set_servookay(false);
            QVERIFY2(deliver(failing), row.tag);
        } else {
            // The reset status has both servo flags false as well, so the same two signals are
            // expected from it.
            bench->data->clientChannel.stopAsyncStreams();
        }
        QVERIFY2(log.entries.contains("servoOkayChanged(0,false)"), qPrintable(log.entries.join(' ')));
        QVERIFY2(log.entries.contains("servoOkayChanged(1,false)"), qPrintable(log.entries.join(' ')));
        // Opens the stream again, since deliver() needs one if another row follows.
        if (row.axesAfter < 0) {
            QVERIFY(QTest::qWaitFor(
                [this] { return bench->controller->openStreams(ControllerStatusPath) == 0; }, StatusWaitMs));
            bench->data->clientChannel.startAsyncStreams();
            QVERIFY(bench->controller->waitForOpenStreams(ControllerStatusPath, 1, 5s));
        }
    }
}

// The double's antenna answers a motion command; its status reaches the model's signals.
void TestStatusModel::followsTheAntenna()
{
    QSignalSpy ticks(model.get(), &StatusModel::timeTick);
    QSignalSpy faults(model.get(), &StatusModel::faultsChanged);
    bench->controller->runAntenna(50);
    QVERIFY(QTest::qWaitFor([this] { return received->count() > 3; }, StatusWaitMs));
    QVERIFY(!model->faults());
    // The single change is from the fault of the reset state to none; later statuses must not
    // report it again.
    QCOMPARE(faults.count(), 1);
    // One tick from the reset time 0 to the controller's clock, then one per second it enters.
    QVERIFY(!ticks.isEmpty());
    for (qsizetype index = 1; index < ticks.size(); ++index)
        QVERIFY(ticks[index].first().toLongLong() / 1000 > ticks[index - 1].first().toLongLong() / 1000);

    QVERIFY(!motion->movePositionAbsolute(Az, 1.5, 30.0, 10.0, 10.0));
    // The small tolerance ends the wait even if the position stops a rounding error short of 1.5.
    QVERIFY(QTest::qWaitFor([this] { return model->status().axis(0).positionactual() >= 1.5 - 1e-9; }, StatusWaitMs));
    QCOMPARE(model->status().axis(0).positioncommand(), 1.5);
    QCOMPARE(model->status().axis(1).positionactual(), 0.0);
}

void TestStatusModel::oneTurnTakesWhatArrived_data()
{
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("kept");

    // Taken from the service, so the rows stay at the edge of a batch if its capacity changes.
    const int batch = int(StatusClientService::BatchCapacity);
    QTest::newRow("a few") << 3 << 3;
    QTest::newRow("a full batch") << batch << batch;
    // 200 statuses too many: the newest batch is kept and 200 are counted as skipped.
    QTest::newRow("more than a batch") << batch + 200 << batch;
}

// What the status stream hands over in one turn (everything that arrived since the GUI thread
// last looked, or the newest batch of it and the count of those dropped before) is taken whole:
// every status a point of the plots, the oldest first, one report.
void TestStatusModel::oneTurnTakesWhatArrived()
{
    QFETCH(int, sent);
    QFETCH(int, kept);

    StatusSignalLog log(*model);
    const qint64 receivedBefore = model->receivedCount();
    // The times lie 1 ms apart from here on, so a batch of up to 30001 statuses fits in the 30 s
    // window and no point is dropped for its age.
    constexpr qint64 Start = 1'700'000'000'000;
    QList<ControllerStatus> batch;
    // Begins at the first status kept: with 200 too many that is index 200, and those before it
    // exist only as the number passed to the model. The RSSI runs from -60 to -66 and repeats, so
    // a point can be matched to its status.
    for (int index = sent - kept; index < sent; ++index)
        batch << tracking(Start + index, {-60.0 - index % 7}, 0);
    // Called directly and not through the stream, where the timing would decide how many statuses
    // arrive in one turn.
    model->onStatuses(batch, sent - kept);
    QCOMPARE(log.entries.count("statusReceived()"), 1);
    // Only statuses handed over count as received; the dropped ones are found in skippedCount()
    // alone.
    QCOMPARE(model->receivedCount() - receivedBefore, qint64(kept));
    QCOMPARE(model->skippedCount(), qint64(sent - kept));
    QCOMPARE(model->status().time(), Start + sent - 1);
    QCOMPARE(log.entries.count(QStringLiteral("timeChanged(%1)").arg(Start + sent - 1)), 1);
    // Every status taken is a point, the oldest taken first.
    const QList<double> times = keys(*model->plotData(15));
    QCOMPARE(times.size(), kept);
    QCOMPARE(times.first(), double(Start + sent - kept) / 1000.0);
    QCOMPARE(times.last(), double(Start + sent - 1) / 1000.0);
    // The last point belongs to the newest status: with 3 sent it has index 2 and the value -62.
    QCOMPARE(model->plotData(15)->at(kept - 1)->value, -60.0 - (sent - 1) % 7);
}

void TestStatusModel::channelsPastTheLimit_data()
{
    QTest::addColumn<int>("row");
    const std::vector<ChannelLimitCase>& cases = channelLimitCases();
    // Only the row number goes through the data table, and the test looks the case up again, so
    // the struct needs no meta type.
    for (int row = 0; row < int(cases.size()); ++row)
        QTest::newRow(cases[row].tag) << row;
}

// The panels have sixteen channels: the model reports no more and says so once in the log.
void TestStatusModel::channelsPastTheLimit()
{
    QFETCH(int, row);
    const ChannelLimitCase& c = channelLimitCases()[std::size_t(row)];
    LogCapture::install();
    // Also runs when a failed check returns early, so the capture does not stay installed for
    // later tests.
    const auto uninstall = qScopeGuard([] { LogCapture::uninstall(); });
    LogCapture::clear();

    QList<double> rssi;
    // Each channel gets a value of its own, such as -77 for channel 17, so a signal can be traced
    // to its channel.
    for (int channel = 0; channel < c.channels; ++channel)
        rssi << -60.0 - channel;
    const auto said = [] {
        int count = 0;
        for (const QString& line : LogCapture::all())
            count += line.contains(QStringLiteral("only the first 16")) ? 1 : 0;
        return count;
    };
    const ControllerStatus first = tracking(1000, rssi, c.active);
    StatusSignalLog firstLog(*model);
    QVERIFY(deliver(first));
    // The application data's own model says it too, the first time it sees so many.
    const int saidAtFirst = said();
    // Tests for more than zero and not for exactly one, because two models may write the line in
    // the first row with too many channels, and only the new one in later rows.
    QCOMPARE(saidAtFirst > 0, c.channels > 16);
    // The count is reported as 16 for a status with 20 channels, so views never hear of a channel
    // they have no place for.
    QVERIFY(firstLog.entries.contains(QStringLiteral("channelCountChanged(%1)").arg(std::min(c.channels, 16))));
    for (int channel = 16; channel < c.channels; ++channel)
        QVERIFY2(!firstLog.entries.contains(QStringLiteral("channelRssiChanged(%1,%2)").arg(channel).arg(rssi[channel])),
                 qPrintable(firstLog.entries.join(' ')));

    StatusSignalLog log(*model);
    QVERIFY(deliver(changed(first, [&](ControllerStatus& s) {
        // A new time, but within the same second, so no timeTick joins the expected signals; the
        // timeChanged it causes is removed from the log below.
        s.set_time(1001);
        // No channel starts at -1, so this is a change whichever channel the row picks.
        s.mutable_track()->mutable_channels(c.changedChannel)->set_rssi(-1.0);
    })));
    log.entries.removeAll(QStringLiteral("timeChanged(1001)"));
    QCOMPARE(log.entries, c.signalsOfTheSecond);
    // One point for each of the two statuses, or none when the active channel is past the limit.
    QCOMPARE(model->plotData(StatusModel::Rssi)->size(), c.seriesPoints ? 2 : 0);
    // Both statuses are kept whole: only what the model reports is bounded.
    QCOMPARE(model->status().track().channels_size(), c.channels);

    // Once: the second status says nothing more.
    QCOMPARE(said(), saidAtFirst);
}

NORVEX_ISOLATED_TEST_MAIN(TestStatusModel)

#include "tst_statusmodel.moc"
