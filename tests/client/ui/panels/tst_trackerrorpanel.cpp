/*
 * Feeds statuses into the client's status model and checks what the track error panel then shows.
 * Each test function gets a fresh bench, builds its panel on the bench's data and compares the
 * readouts, meter or channel after a change. Statuses go straight to onStatus, except in the last
 * test, which logs in to the controller double and waits for its stream. The panel is a local in
 * each test, so it is gone before cleanup destroys the data it was built on.
 */
#include "ui/panels/TrackErrorPanel.h"
#include "services/StatusClientService.h"
#include "ui/widgets/DialReadout.h"
#include "ui/widgets/TrackError.h"

#include "ModelBench.h"
#include "TestMain.h"

#include <QTest>

#include <limits>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string TrackErrorStatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
constexpr double TrackErrorPanelNaN = std::numeric_limits<double>::quiet_NaN();
const QString NoValue = QStringLiteral("--.--");

// Adds the channel number to each value, so that a reading tells which channel it came from: az
// 0.5 gives channel 1 an error of 1.5, and the default beamwidth gives it 4.0. A NaN stays NaN on
// each channel. The active channel is not checked against count, which lets a test name one
// outside the list.
Norvex::Status::Status trackErrorStatus(int count, int active, bool strobes, double az, double el,
                                        double beamwidth = 3.0)
{
    Norvex::Status::Status status;
    status.mutable_track()->set_activechannel(active);
    for (int channel = 0; channel < count; ++channel) {
        auto* entry = status.mutable_track()->add_channels();
        entry->set_channel(channel);
        entry->set_strobesvalid(strobes);
        entry->set_beamwidth(beamwidth + channel);
        entry->mutable_error()->set_az(az + channel);
        entry->mutable_error()->set_el(el + channel);
    }
    return status;
}

} // namespace

// Declared in a .cpp, so the moc output has to be included at the end of the file.
class TestTrackErrorPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestTrackErrorPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readouts();
    void otherChannels();
    void streamStop();
    void diagonals();
    void followsTheDouble();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestTrackErrorPanel::initTestCase()
{
    // A skip here keeps all the test functions from running, not just this one.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestTrackErrorPanel::init()
{
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->startServing());
}

void TestTrackErrorPanel::cleanup()
{
    // Qt Test calls this after a failed test too, so no bench outlives its test.
    bench.reset();
}

void TestTrackErrorPanel::readouts()
{
    TrackErrorPanel panel(*bench->data);
    // No status has arrived yet: these are the panel's own start values, and 6.0 differs from the
    // 3.0 sent below.
    QCOMPARE(panel.meter()->beamwidth(), 6.0);
    QCOMPARE(panel.azimuthReadout()->value(), NoValue);
    QCOMPARE(panel.azimuthReadout()->valueColor(), QColor(0xff, 0, 0));
    struct Row
    {
        const char* name;
        bool strobes;
        double az, el;
        QString azText, elText;
        QColor colour;
    };
    // The rows run in order on one panel. NaN blanks only its own axis and keeps the white colour
    // and the active meter, while invalid strobes blank both axes, turn the value red and make the
    // meter inactive, although the numbers are those of the first row.
    const Row rows[] = {
        {"valid", true, 0.126, -0.5, QStringLiteral("0.13"), QStringLiteral("-0.50"), QColor(0xff, 0xff, 0xff)},
        {"NaN", true, TrackErrorPanelNaN, 1.0, NoValue, QStringLiteral("1.00"), QColor(0xff, 0xff, 0xff)},
        {"invalid", false, 0.126, -0.5, NoValue, NoValue, QColor(0xff, 0, 0)},
    };
    for (const Row& row : rows) {
        bench->data->statusModel.onStatus(trackErrorStatus(2, 0, row.strobes, row.az, row.el));
        QVERIFY2(panel.azimuthReadout()->value() == row.azText, row.name);
        QVERIFY2(panel.elevationReadout()->value() == row.elText, row.name);
        QVERIFY2(panel.azimuthReadout()->valueColor() == row.colour, row.name);
        QVERIFY2(panel.meter()->isActive() == row.strobes, row.name);
        QCOMPARE(panel.meter()->beamwidth(), 3.0);
    }
    panel.meter()->resize(210, 210);
    // Grabbing paints the meter though it was never shown, here in the inactive state the last row
    // left.
    QVERIFY(!panel.meter()->grab().isNull());
}

void TestTrackErrorPanel::otherChannels()
{
    TrackErrorPanel panel(*bench->data);
    bench->data->statusModel.onStatus(trackErrorStatus(3, 1, true, 0.5, 0.25));
    QCOMPARE(panel.channel(), 1);
    QCOMPARE(panel.azimuthReadout()->value(), QStringLiteral("1.50"));
    QCOMPARE(panel.meter()->beamwidth(), 4.0);
    // An active channel outside the list keeps everything.
    auto status = trackErrorStatus(3, 7, true, 2.0, 2.0);
    // Channel 1 gets its earlier numbers again, while channels 0 and 2 carry 2.0 and 4.0, so a
    // jump to either would show.
    status.mutable_track()->mutable_channels(1)->mutable_error()->set_az(1.5);
    status.mutable_track()->mutable_channels(1)->mutable_error()->set_el(1.25);
    bench->data->statusModel.onStatus(status);
    QCOMPARE(panel.channel(), 1);
    QCOMPARE(panel.azimuthReadout()->value(), QStringLiteral("1.50"));
    QCOMPARE(panel.meter()->azError(), 1.5);
}

void TestTrackErrorPanel::streamStop()
{
    TrackErrorPanel panel(*bench->data);
    bench->data->statusModel.onStatus(trackErrorStatus(2, 1, true, 0.5, 0.25));
    QVERIFY(panel.isActive());
    // The status without channels, as after the streams stop: the dot and numbers must not stay.
    bench->data->statusModel.onStatus(trackErrorStatus(0, 0, true, 0, 0));
    QVERIFY(!panel.isActive());
    QVERIFY(!panel.meter()->isActive());
    QCOMPARE(panel.azimuthReadout()->value(), NoValue);
    QCOMPARE(panel.elevationReadout()->valueColor(), QColor(0xff, 0, 0));
}

void TestTrackErrorPanel::diagonals()
{
    // Set before the panel is built, to check that it reads the setting at the start as well as
    // following later changes.
    bench->data->settings.setErrorMeterShow45Axis(false);
    TrackErrorPanel panel(*bench->data);
    QVERIFY(!panel.meter()->show45DegreeAxis());
    bench->data->settings.setErrorMeterShow45Axis(true);
    QVERIFY(panel.meter()->show45DegreeAxis());
    bench->data->settings.setErrorMeterShow45Axis(false);
    QVERIFY(!panel.meter()->show45DegreeAxis());
}

void TestTrackErrorPanel::followsTheDouble()
{
    bench->controller->setTrackChannels(4);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(TrackErrorStatusStream));
    bench->controller->runAntenna(50);
    TrackErrorPanel panel(*bench->data);
    // The double's statuses arrive in their own time, so these checks poll. Channel 3 is the last
    // of the four set above.
    QTRY_COMPARE(panel.channel(), 3);
    QTRY_VERIFY(panel.isActive());
    QCOMPARE(panel.meter()->beamwidth(), 1.2);
    QTRY_VERIFY(panel.azimuthReadout()->value() != NoValue);
    bench->controller->stopAntenna();
}

NORVEX_ISOLATED_TEST_MAIN(TestTrackErrorPanel)
#include "tst_trackerrorpanel.moc"
