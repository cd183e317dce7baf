/*
 * Checks the dial panel for one axis: needles, readouts, limits, cable wrap, clip zone and how
 * often it repaints. Status values mostly go straight into the bench's status model, which the
 * panels built on the same data follow. The tests for loading limits instead add the motion
 * service, serve values from the controller double, log in and start the status stream, in that
 * order. One test lets the simulated antenna move, and the last counts paints and frames to show
 * that unchanged values cost no drawing.
 */
#include "ui/panels/AxisDialPanel.h"
#include "ui/widgets/UnreadMark.h"
#include "services/MotionClientService.h"
#include "services/StatusClientService.h"
#include "ui/widgets/Dial.h"
#include "ui/widgets/DialCableWrap.h"
#include "ui/widgets/DialNeedle.h"
#include "ui/widgets/DialReadout.h"
#include "ui/widgets/FrameGate.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "TestMain.h"

#include <QImage>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Norvex::Motion::LimitType;
using Norvex::Status::Status;

namespace {

const std::string AxisDialStatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
const std::string GetLimit = "/Zelvorin.Norvex.Motion.GrpcService/GetLimit";
const std::string SetLimit = "/Zelvorin.Norvex.Motion.GrpcService/SetLimit";
const std::string GetLimitsEnable = "/Zelvorin.Norvex.Motion.GrpcService/GetLimitsEnable";

// Both axes, with `axis` given these values.
Status axisStatus(Axis axis, double command, double actual, double velocity = 0.0, bool slaveValid = false,
                  double slave = 0.0)
{
    Status status;
    // Entries are added in axis order, so mutable_axis(0) is azimuth and mutable_axis(1)
    // elevation; tests that adjust a status afterwards rely on this.
    for (int index = 0; index < 2; ++index) {
        auto* entry = status.add_axis();
        entry->set_axis(Axis(index));
        // The other axis is present but keeps its default zeros, so a panel that read the wrong
        // entry would show 0.
        if (index != int(axis))
            continue;
        entry->set_positioncommand(command);
        entry->set_positionactual(actual);
        entry->set_velocityactual(velocity);
        entry->set_slavevalid(slaveValid);
        entry->set_slaveposition(slave);
    }
    return status;
}

// Stores the value by way of a set request, and the controller then answers limit reads with it. A
// failed QVERIFY here marks the test as failed but leaves just this helper, so the calling test
// runs on.
void serveLimit(ControllerDouble& controller, Axis axis, LimitType type, double value)
{
    Norvex::Motion::SetLimitRequest request;
    request.set_axis(axis);
    request.set_type(type);
    request.set_value(value);
    QVERIFY(controller.setValues(SetLimit, request));
}

// The scripted reply does not depend on the axis asked for.
void serveLimitsEnable(ControllerDouble& controller, bool enable)
{
    auto reply = std::make_shared<Norvex::Motion::GetPositionLimitsEnableReply>();
    reply->set_enable(enable);
    CallScript script;
    script.reply = reply;
    controller.script(GetLimitsEnable, script);
}

// Draws the dial without showing a window. The image is thrown away; what counts is that drawing
// happens, which builds the face and takes odd values such as NaN through the paint code.
void paint(AxisDialPanel& panel)
{
    panel.resize(300, 300);
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    panel.dial()->render(&image);
}

} // namespace

class TestAxisDialPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestAxisDialPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void setup();
    void positionsWrap();
    void velocityText();
    void velocityFromTheStatus();
    void slave();
    void limitFlags();
    void limitEvents();
    void offsetAndClip();
    void loadsLimitsWhenTheStreamsStart();
    void refusedReadsShowNoLimits();
    void anotherControllersLimits();
    void followsTheAntenna();
    void drawsOnlyWhatChanged();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestAxisDialPanel::initTestCase()
{
    // A skip in initTestCase() skips the whole class, so init() need not check again.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestAxisDialPanel::init()
{
    bench = std::make_unique<ModelBench>();
    // The status service alone is enough for tests that feed the model by hand. Those that read
    // limits add the motion service before they start serving.
    QVERIFY(bench->addService<StatusClientService>());
}

void TestAxisDialPanel::cleanup()
{
    bench.reset();
}

void TestAxisDialPanel::setup()
{
    AxisDialPanel az(*bench->data, Az);
    AxisDialPanel el(*bench->data, El);
    QCOMPARE(az.dial()->label(), QStringLiteral("Azimuth"));
    QCOMPARE(el.dial()->label(), QStringLiteral("Elevation"));
    QCOMPARE(el.dial()->subLabel(), QStringLiteral("[Degrees]"));
    QCOMPARE(el.dial()->offset(), -90.0);
    QCOMPARE(el.dial()->startAngle(), -30.0);
    // The elevation scale runs from -30 to 210, an arc of 240 degrees.
    QCOMPARE(el.dial()->stopAngle(), 210.0);
    QVERIFY(el.dial()->hasLimitIndicators());
    // Azimuth has no limit indicators at first; they appear after its limits have loaded, as
    // loadsLimitsWhenTheStreamsStart() checks.
    QVERIFY(!az.dial()->hasLimitIndicators());
    // The needles are also reached by index, so the order command, actual, slave is part of what
    // is checked.
    QCOMPARE(az.dial()->needle(0), az.commandNeedle());
    QCOMPARE(az.dial()->needle(1), az.actualNeedle());
    QCOMPARE(az.dial()->needle(2), az.slaveNeedle());
    QCOMPARE(az.commandNeedle()->name(), QStringLiteral("Command"));
    QCOMPARE(az.actualNeedle()->color(), QColor(70, 130, 180));
    QVERIFY(!az.slaveNeedle()->isVisible());
    QCOMPARE(az.velocityReadout()->label(), QStringLiteral("Velocity"));
    QCOMPARE(az.velocityReadout()->value(), QStringLiteral("0.00"));
    QCOMPARE(az.slaveReadout()->label(), QStringLiteral("Slave "));
    QCOMPARE(az.slaveReadout()->value(), QStringLiteral("--.--"));
}

// Azimuth is brought into one turn from 0: -10 + 360 = 350 and 370 - 360 = 10. Elevation uses a
// turn that starts at -90, so 275 becomes -85 and -100 becomes 260, while 45 is left alone.
void TestAxisDialPanel::positionsWrap()
{
    struct Row
    {
        const char* name;
        Axis axis;
        double position;
        double shown;
    };
    const Row rows[] = {{"azimuth -10", Az, -10, 350},
                        {"azimuth 370", Az, 370, 10},
                        {"elevation 275", El, 275, -85},
                        {"elevation -100", El, -100, 260},
                        {"elevation 45", El, 45, 45}};
    for (const Row& row : rows) {
        AxisDialPanel panel(*bench->data, row.axis);
        // Built on the same data, so it receives the same status and must pick out its own axis.
        AxisDialPanel other(*bench->data, row.axis == Az ? El : Az);
        bench->data->statusModel.onStatus(axisStatus(row.axis, row.position, row.position));
        QVERIFY2(panel.actualNeedle()->angle() == row.shown, row.name);
        QVERIFY2(panel.commandNeedle()->angle() == row.shown, row.name);
        // The other axis's panel ignores it.
        QVERIFY2(other.actualNeedle()->angle() == 0.0, row.name);
        // The model belongs to the bench and outlives the row, so it is reset to keep this row's
        // position from the next panels.
        bench->data->statusModel.reset();
    }
}

void TestAxisDialPanel::velocityText()
{
    struct Row
    {
        double velocity;
        const char* text;
    };
    // Digits are cut off and not rounded, so 1.239 gives 1.23, and a value cut to zero loses its
    // minus sign. In hundredths, 3e7 is 3000000000, beyond a 32-bit int, and the next row is
    // -4294967296. NaN and infinity need text of their own because converting them to an integer
    // is undefined.
    const Row rows[] = {{1.239, "1.23"},
                        {-1.239, "-1.23"},
                        {0.0, "0.00"},
                        {-0.001, "0.00"},
                        {3e7, "30000000.00"},
                        {-21474836.48 * 2, "-42949672.96"},
                        {std::numeric_limits<double>::quiet_NaN(), "nan"},
                        {std::numeric_limits<double>::infinity(), "inf"}};
    for (const Row& row : rows)
        QCOMPARE(AxisDialPanel::velocityText(row.velocity), QLatin1String(row.text));
}

void TestAxisDialPanel::velocityFromTheStatus()
{
    AxisDialPanel panel(*bench->data, El);
    bench->data->statusModel.onStatus(axisStatus(El, 0, 0, -1.239));
    QCOMPARE(panel.velocityReadout()->value(), QStringLiteral("-1.23"));
    bench->data->statusModel.onStatus(axisStatus(El, 0, 0, std::numeric_limits<double>::quiet_NaN()));
    QCOMPARE(panel.velocityReadout()->value(), QStringLiteral("nan"));
    // Painting with NaN still in the readout checks that the drawing code copes with it too.
    paint(panel);
}

void TestAxisDialPanel::slave()
{
    AxisDialPanel panel(*bench->data, El);
    // The slave position is 45 in both statuses, so the valid flag alone decides whether the
    // needle and number show or the red dashes do.
    bench->data->statusModel.onStatus(axisStatus(El, 0, 0, 0, true, 45));
    QVERIFY(panel.slaveNeedle()->isVisible());
    QCOMPARE(panel.slaveNeedle()->angle(), 45.0);
    QCOMPARE(panel.slaveReadout()->value(), QStringLiteral("45.00"));
    QCOMPARE(panel.slaveReadout()->valueColor(), QColor(0, 255, 0));
    QCOMPARE(panel.slaveReadout()->labelColor(), QColor(0, 255, 0));

    bench->data->statusModel.onStatus(axisStatus(El, 0, 0, 0, false, 45));
    QVERIFY(!panel.slaveNeedle()->isVisible());
    QCOMPARE(panel.slaveReadout()->value(), QStringLiteral("--.--"));
    QCOMPARE(panel.slaveReadout()->valueColor(), QColor(255, 0, 0));
}

void TestAxisDialPanel::limitFlags()
{
    AxisDialPanel panel(*bench->data, Az);
    Status status = axisStatus(Az, 0, 0);
    // One soft and one hard flag are set at opposite ends, so mixing up soft with hard, or minimum
    // with maximum, fails a check.
    status.mutable_axis(0)->set_softlimitmin(true);
    status.mutable_axis(0)->set_hardlimitmax(true);
    bench->data->statusModel.onStatus(status);
    QVERIFY(panel.dial()->swMinLimit());
    QVERIFY(!panel.dial()->swMaxLimit());
    QVERIFY(!panel.dial()->hwMinLimit());
    QVERIFY(panel.dial()->hwMaxLimit());
}

void TestAxisDialPanel::limitEvents()
{
    AxisDialPanel panel(*bench->data, Az);
    Dial& dial = *panel.dial();
    // The first paint builds the dial's face, so the count taken next is a baseline for later
    // rebuilds.
    paint(panel);
    const int builds = dial.faceBuilds();

    // Velocity and hard limits are not drawn; nor is the other axis.
    panel.onLimitsChanged(Az, Norvex::Motion::SystemMaxVelocity, 12);
    panel.onLimitsChanged(Az, Norvex::Motion::HardPositionPositive, 12);
    panel.onLimitsChanged(El, Norvex::Motion::SoftPositionPositive, 12);
    paint(panel);
    QCOMPARE(dial.faceBuilds(), builds);
    // Had one of the three ignored events been taken as the soft maximum, this would be 12.
    QCOMPARE(dial.maxLimit(), 0.0);

    panel.onLimitsChanged(Az, Norvex::Motion::SoftPositionPositive, 270);
    panel.onLimitsChanged(Az, Norvex::Motion::SoftPositionNegative, -260);
    panel.onLimitsChanged(Az, Norvex::Motion::SystemSoftPositionPositive, 300);
    panel.onLimitsChanged(Az, Norvex::Motion::SystemSoftPositionNegative, -300);
    paint(panel);
    // Four limit changes before a single paint cost one rebuild: the face is rebuilt when it is
    // drawn and not once for each event.
    QCOMPARE(dial.faceBuilds(), builds + 1);
    QCOMPARE(dial.maxLimit(), 270.0);
    QCOMPARE(dial.minLimit(), -260.0);
    // The soft limits go to the dial as they are, while the system limits go to the cable wrap a
    // tenth further out: 300 becomes 330 and -300 becomes -330.
    QCOMPARE(dial.cableWrap()->maxHwLimit(), 330.0);
    QCOMPARE(dial.cableWrap()->minHwLimit(), -330.0);
}

void TestAxisDialPanel::offsetAndClip()
{
    AxisDialPanel az(*bench->data, Az);
    AxisDialPanel el(*bench->data, El);
    Status status = axisStatus(Az, 0, 0);
    // The offset reaches the cable wrap unwrapped, so -400, more than a full turn, must stay -400.
    status.mutable_axis(0)->set_positionoffset(-400);
    // Elevation is given an offset as well, to show that its cable wrap ignores it and stays at 0.
    status.mutable_axis(1)->set_positionoffset(123);
    // The clip zone belongs to the track part of the status and not to an axis, yet only the
    // elevation dial of the two may show it.
    auto* clip = status.mutable_track()->mutable_multipathclip();
    clip->set_enabled(true);
    clip->set_active(true);
    clip->set_angle(7.5);
    bench->data->statusModel.onStatus(status);
    QCOMPARE(az.dial()->cableWrap()->position(), -400.0);
    QCOMPARE(el.dial()->cableWrap()->position(), 0.0);
    QVERIFY(el.dial()->mpcEnable());
    QVERIFY(el.dial()->mpcActive());
    QCOMPARE(el.dial()->mpcAngle(), 7.5);
    QVERIFY(!az.dial()->mpcEnable());

    // A panel built later, while connected, shows the same clip zone.
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(AxisDialStatusStream));
    // No event loop runs between building this panel and the checks, so it must take the clip zone
    // from the model while it is being constructed.
    AxisDialPanel later(*bench->data, El);
    QVERIFY(later.dial()->mpcEnable());
    QCOMPARE(later.dial()->mpcAngle(), 7.5);
}

void TestAxisDialPanel::loadsLimitsWhenTheStreamsStart()
{
    QVERIFY(bench->addService<MotionClientService>());
    QVERIFY(bench->startServing());
    // The limits are in place before login, so the first read after the streams start already
    // finds them.
    serveLimitsEnable(*bench->controller, true);
    serveLimit(*bench->controller, Az, Norvex::Motion::SoftPositionNegative, -270);
    serveLimit(*bench->controller, Az, Norvex::Motion::SoftPositionPositive, 275);

    // Built before login, it waits for the streams.
    AxisDialPanel before(*bench->data, Az);
    QVERIFY(bench->connectAndLogin());
    // Being logged in is not enough: the limits stay off until the streams run.
    QVERIFY(!before.dial()->limitsEnabled());
    QVERIFY(bench->startStreams(AxisDialStatusStream));
    QVERIFY(loadsSettle(before));
    QVERIFY(before.dial()->limitsEnabled());
    QCOMPARE(before.dial()->minLimit(), -270.0);
    QCOMPARE(before.dial()->maxLimit(), 275.0);
    QVERIFY(before.dial()->hasLimitIndicators());
    QVERIFY(!before.dial()->cableWrap()->isVisible());

    // Built while connected, it loads at once.
    AxisDialPanel after(*bench->data, Az);
    QVERIFY(loadsSettle(after));
    QCOMPARE(after.dial()->maxLimit(), 275.0);
    QVERIFY(after.dial()->hasLimitIndicators());

    // The enable event reads the limits again, the system ones for the cable wrap too.
    serveLimit(*bench->controller, Az, Norvex::Motion::SystemSoftPositionPositive, 400);
    auto motion = service<MotionClientService>(*bench->data);
    // The signal is emitted by hand in place of an event from the controller. The new system limit
    // of 400 was served just before, so the value can reach the wrap only through a fresh read.
    emit motion->positionLimitsEnableChanged(Az, true);
    // 400 and a tenth more make 440. No negative system limit was served, so the lower end is 0.
    QTRY_COMPARE(after.dial()->cableWrap()->maxHwLimit(), 440.0);
    QCOMPARE(after.dial()->cableWrap()->minHwLimit(), 0.0);
    QVERIFY(after.dial()->limitsEnabled());
    // Without limits the bar shows two turns either way.
    emit motion->positionLimitsEnableChanged(Az, false);
    QTRY_VERIFY(!after.dial()->limitsEnabled());
    QCOMPARE(after.dial()->cableWrap()->maxHwLimit(), 720.0);
    // Once shown, the indicators stay even when the limits are switched off.
    QVERIFY(after.dial()->hasLimitIndicators());
}

// Limits that could not be read are not drawn at 0 as if the controller held them: the dial
// shows none and says so.
void TestAxisDialPanel::refusedReadsShowNoLimits()
{
    QVERIFY(bench->addService<MotionClientService>());
    QVERIFY(bench->startServing());
    // A real limit of 90 is stored before reads are refused, so the 0 checked below comes from the
    // failed read and not from a controller without limits.
    serveLimit(*bench->controller, El, Norvex::Motion::SoftPositionPositive, 90);
    CallScript refused;
    refused.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
    bench->controller->script(GetLimit, refused);
    bench->controller->script(GetLimitsEnable, refused);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(AxisDialStatusStream));
    AxisDialPanel panel(*bench->data, El);
    QVERIFY(loadsSettle(panel));
    QVERIFY(!panel.dial()->limitsEnabled());
    // Disabled limits alone could also be the controller's answer; limitsRead() and the unread
    // mark tell a failed read apart from that.
    QVERIFY(!panel.limitsRead());
    QVERIFY(isMarkedUnread(panel.dial()));
    QVERIFY(panel.dial()->toolTip().contains(QStringLiteral("could not be read")));
    QCOMPARE(panel.dial()->maxLimit(), 0.0);
    QCOMPARE(panel.dial()->minLimit(), 0.0);
    paint(panel);
}

void TestAxisDialPanel::anotherControllersLimits()
{
    QVERIFY(bench->addService<MotionClientService>());
    QVERIFY(bench->startServing());
    serveLimitsEnable(*bench->controller, true);
    serveLimit(*bench->controller, Az, Norvex::Motion::SoftPositionPositive, 100);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(AxisDialStatusStream));
    // This one panel lives through both connections, so it has to drop the first controller's
    // values by itself.
    AxisDialPanel panel(*bench->data, Az);
    QVERIFY(loadsSettle(panel));
    QCOMPARE(panel.dial()->maxLimit(), 100.0);

    // The operator changes server: the next controller's limits show.
    bench->stopStreams();
    bench->serveAccounts({{"operator", "secret", 2}});
    // The bench is started again as the next controller, and its limits are served before the new
    // login for the same reason as above. With 200 in place of 100, a limit kept from before would
    // be noticed.
    QVERIFY(bench->controller->start());
    serveLimitsEnable(*bench->controller, true);
    serveLimit(*bench->controller, Az, Norvex::Motion::SoftPositionPositive, 200);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(AxisDialStatusStream));
    // Waits for the reload that the restarted streams trigger in the existing panel.
    QVERIFY(loadsSettle(panel));
    QCOMPARE(panel.dial()->maxLimit(), 200.0);
}

void TestAxisDialPanel::followsTheAntenna()
{
    QVERIFY(bench->addService<MotionClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(AxisDialStatusStream));
    AxisDialPanel panel(*bench->data, Az);
    panel.show();
    auto motion = service<MotionClientService>(*bench->data);
    // The target of -20 lies below the azimuth scale, so both needles have to end at -20 + 360 =
    // 340.
    motion->movePositionAbsolute(Az, -20.0, 50.0, 0.0, 0.0);
    bench->controller->runAntenna(50);
    // The antenna takes time to arrive and its position comes over the status stream, so the
    // actual needle is polled. The command is there by then and can be compared at once.
    QTRY_COMPARE_WITH_TIMEOUT(panel.actualNeedle()->angle(), 340.0, int(ModelBench::Timeout.count()));
    QCOMPARE(panel.commandNeedle()->angle(), 340.0);
    bench->controller->stopAntenna();
}

void TestAxisDialPanel::drawsOnlyWhatChanged()
{
    AxisDialPanel panel(*bench->data, Az);
    panel.resize(400, 400);
    panel.show();
    // A window that is not exposed gets no paint events, and the counts below would prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    Dial& dial = *panel.dial();
    QTRY_VERIFY(dial.paintCount() > 0);
    // The opening paints and a pending frame must be over before the idle counts are taken, or
    // they would look like needless work.
    QTRY_VERIFY(!panel.frameGate()->isPending());
    QTest::qWait(3 * AxisDialPanel::RefreshMs);
    // Nothing arrives: no frame runs and nothing is painted.
    const int idle = dial.paintCount();
    const int frames = panel.frameGate()->frames();
    QTest::qWait(5 * AxisDialPanel::RefreshMs);
    QCOMPARE(dial.paintCount(), idle);
    QCOMPARE(panel.frameGate()->frames(), frames);

    // Azimuth command, actual and velocity, and the elevation command.
    const auto both = [](double command, double actual, double velocity, double elevation) {
        // Extends axisStatus() with a command for elevation, so a row can move the other axis
        // while azimuth stands still.
        Status status = axisStatus(Az, command, actual, velocity);
        status.mutable_axis(1)->set_positioncommand(elevation);
        return status;
    };
    struct Row
    {
        const char* name;
        Status status;
        bool repaints;
    };
    // clang-format off
    const Row rows[] = {
        {"the antenna moves", both(10.0, 10.5, 1.0, 0.0), true},
        {"the other axis moves", both(10.0, 10.5, 1.0, 20.0), false},
        {"the same values again", both(10.0, 10.5, 1.0, 20.0), false},
        {"a velocity change below the shown digits", both(10.0, 10.5, 1.0001, 20.0), false},
        {"the command moves in its last shown digit", both(10.001, 10.5, 1.0001, 20.0), true},
    };
    // clang-format on
    bench->data->statusModel.onStatus(both(0, 0, 0, 0));
    // The rows build on each other: each is compared with the status before it, the first with the
    // all-zero one sent above. Row two changes just the elevation, row three nothing, and row four
    // a velocity that still reads "1.00", so reordering them would change which ones repaint.
    for (const Row& row : rows) {
        // A held-back frame is let through and its paint events are delivered before counting, so
        // a late paint is not charged to the next status. The same two steps follow the status for
        // the same reason.
        QTRY_VERIFY(!panel.frameGate()->isPending());
        QCoreApplication::processEvents();
        const int before = dial.paintCount();
        bench->data->statusModel.onStatus(row.status);
        QTRY_VERIFY(!panel.frameGate()->isPending());
        QCoreApplication::processEvents();
        // Works both ways: a missing repaint fails a true row and an extra one fails a false row.
        QVERIFY2((dial.paintCount() > before) == row.repaints, row.name);
    }
}

// As the Q_OBJECT class is defined in this source file, its moc output is included at the end.
NORVEX_ISOLATED_TEST_MAIN(TestAxisDialPanel)
#include "tst_axisdialpanel.moc"
