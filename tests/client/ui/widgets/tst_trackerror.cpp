#include "WidgetProbe.h"
#include "ui/widgets/DialReadout.h"
#include "ui/widgets/TrackError.h"

#include <QImage>
#include <QProxyStyle>
#include <QTest>

#include <cmath>
#include <iterator>
#include <limits>
#include <optional>

using namespace Zelvorin;
using namespace WidgetProbe;

namespace {

constexpr double TrackErrorNaN = std::numeric_limits<double>::quiet_NaN();

// A hidden widget gets its resize event when it is first drawn.
void place(TrackError& meter, int width, int height)
{
    meter.resize(width, height);
    meter.grab();
}

// Counts the polishes of the widgets it styles: the meter polishes itself anew each time it draws
// its still parts, so the counts tell the redrawings apart from the paints of the moving parts.
class PolishCount : public QProxyStyle
{
public:
    using QProxyStyle::polish;
    void polish(QWidget* widget) override
    {
        ++count;
        QProxyStyle::polish(widget);
    }
    int count = 0;
};

bool near(QPointF a, QPointF b)
{
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

// What a status moves on the meter.
struct MeterState
{
    double az = 0.0;
    double el = 0.0;
    const char* azText = "0.00";
    const char* elText = "0.00";
};

// A meter set up as the tracking panel sets one up.
struct MeterRig
{
    MeterRig()
    {
        meter.resize(300, 300);
        meter.setBeamwidth(6.0);
        meter.setActive(true);
        azimuth.setLabel(QStringLiteral("Azimuth"));
        elevation.setLabel(QStringLiteral("Elevation"));
        for (DialReadout* readout : {&azimuth, &elevation}) {
            readout->setLabelColor(Qt::white);
            readout->setValueColor(Qt::white);
            meter.addReadout(readout);
        }
    }

    void set(const MeterState& state)
    {
        meter.setAzError(state.az);
        meter.setElError(state.el);
        azimuth.setValue(QLatin1String(state.azText));
        elevation.setValue(QLatin1String(state.elText));
    }

    TrackError meter;
    DialReadout azimuth{Qt::AlignBottom | Qt::AlignRight};
    DialReadout elevation{Qt::AlignBottom | Qt::AlignLeft};
};

// A meter made for `state` alone and painted whole.
QImage paintedAfresh(const MeterState& state)
{
    MeterRig fresh;
    fresh.set(state);
    return fresh.meter.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestTrackError : public QObject
{
    Q_OBJECT

private slots:
    void dot();
    void beamwidth();
    void colours();
    void trail();
    void cache();
    void repaintsOnlyWhatIsSeen();
    void smoothing();
    void partialRepaintsMatchAWholePaint();
};

void TestTrackError::dot()
{
    TrackError meter;
    place(meter, 210, 210);   // radius 100, centre (105, 105)
    meter.setBeamwidth(10.0); // extent 14
    struct Row
    {
        const char* name;
        double az, el;
        QPointF point;
    };
    const double limit = 96.0;
    const Row rows[] = {
        {"centre", 0, 0, {105, 105}},
        {"azimuth right", 7, 0, {155, 105}},
        {"elevation up", 0, 7, {105, 55}},
        {"both negative", -7, -7, {55, 155}},
        {"clamped right", 100, 0, {105 + limit, 105}},
        {"clamped down-left", -50, -50, {105 - limit / std::sqrt(2.0), 105 + limit / std::sqrt(2.0)}},
        {"NaN azimuth", TrackErrorNaN, 3, {105, 105}},
        {"infinite elevation", 0, std::numeric_limits<double>::infinity(), {105, 105}},
    };
    for (const Row& row : rows) {
        meter.setAzError(row.az);
        meter.setElError(row.el);
        QVERIFY2(near(meter.dotPoint(), row.point), row.name);
    }
    // The painted dot: green while active, red otherwise.
    meter.setAzError(7);
    meter.setElError(0);
    meter.setActive(true);
    QCOMPARE(meter.grab().toImage().pixel(155, 105), qRgb(0, 0xff, 0));
    meter.setActive(false);
    QCOMPARE(meter.grab().toImage().pixel(155, 105), qRgb(0xff, 0, 0));
}

void TestTrackError::beamwidth()
{
    TrackError meter;
    place(meter, 210, 210);
    QCOMPARE(meter.extent(), 0.0);
    meter.setAzError(1);
    QVERIFY(near(meter.dotPoint(), {105, 105}));
    struct Row
    {
        double beamwidth;
        double extent;
    };
    // A channel without a band (0) or a NaN keeps the last good scale.
    const Row rows[] = {{6, 8.4}, {0, 8.4}, {TrackErrorNaN, 8.4}, {-3, 8.4}, {2, 2.8}};
    for (const Row& row : rows) {
        meter.setBeamwidth(row.beamwidth);
        QVERIFY2(std::abs(meter.extent() - row.extent) < 1e-9, QByteArray::number(row.beamwidth).constData());
        QVERIFY(!meter.grab().toImage().isNull());
        const QPointF point = meter.dotPoint();
        QVERIFY(std::isfinite(point.x()) && std::isfinite(point.y()));
    }
}

void TestTrackError::colours()
{
    TrackError meter;
    place(meter, 210, 210);
    meter.setBeamwidth(6);
    meter.setShow45DegreeAxis(true);
    // A point on the diagonal, clear of the dot and the circles' captions.
    const QPoint diagonal(105 + 60, 105 - 62);
    QImage image = meter.grab().toImage();
    QVERIFY(qRed(image.pixel(diagonal)) > qGreen(image.pixel(diagonal)));
    meter.setActive(true);
    image = meter.grab().toImage();
    QVERIFY(qGreen(image.pixel(diagonal)) > qRed(image.pixel(diagonal)));
}

void TestTrackError::trail()
{
    TrackError meter;
    place(meter, 210, 210);
    meter.setBeamwidth(6);
    meter.setHistoryLength(3);
    meter.grab();
    QVERIFY(meter.trail().isEmpty()); // inactive: no growth
    meter.setActive(true);
    for (int i = 0; i < 5; ++i) {
        meter.setAzError(i);
        meter.grab();
    }
    QCOMPARE(meter.trail().size(), 3);
    QCOMPARE(meter.trail().last(), QPointF(0, 4));
    meter.setHistoryLength(2);
    QCOMPARE(meter.trail().size(), 2);
    meter.setAzError(TrackErrorNaN);
    meter.grab();
    QCOMPARE(meter.trail().size(), 2); // a NaN is not kept
    meter.setHistoryLength(0);
    meter.grab();
    QVERIFY(meter.trail().isEmpty());
    meter.setHistoryLength(-4);
    meter.setAzError(1);
    meter.grab();
    QVERIFY(meter.trail().isEmpty());
}

void TestTrackError::cache()
{
    PolishCount style;
    TrackError meter;
    meter.setStyle(&style);
    DialReadout readout(Qt::AlignBottom | Qt::AlignLeft);
    meter.addReadout(&readout);
    meter.addReadout(&readout);
    meter.ensurePolished();
    const int polished = style.count;
    place(meter, 210, 210);
    meter.grab();
    const int built = style.count;
    QVERIFY(built > polished); // the first paint draws the still parts
    meter.setAzError(2);
    meter.setElError(1);
    meter.grab();
    meter.grab();
    QCOMPARE(style.count, built); // moving parts only
    meter.setBeamwidth(4);
    meter.grab();
    QCOMPARE(style.count, built + 1);
    meter.setLabel(QStringLiteral("Track"));
    meter.setLabel(QStringLiteral("Track"));
    meter.grab();
    QCOMPARE(style.count, built + 2);
    place(meter, 300, 200);
    meter.grab();
    QCOMPARE(style.count, built + 3);
    QCOMPARE(meter.radius(), 95.0); // the smaller side less 10
    QCOMPARE(meter.center(), QPointF(150, 100));
}

void TestTrackError::repaintsOnlyWhatIsSeen()
{
    TrackError meter;
    DialReadout readout(Qt::AlignBottom | Qt::AlignLeft);
    meter.addReadout(&readout);
    meter.setBeamwidth(6.0);
    meter.setActive(true);
    meter.resize(300, 300);
    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    QTRY_VERIFY(meter.paintCount() > 0);
    QCoreApplication::processEvents();
    // Opaque: the cached drawing holds the background, so nothing under the meter paints first.
    QVERIFY(meter.testAttribute(Qt::WA_OpaquePaintEvent));
    QVERIFY(!meter.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!meter.refresh());
    // One degree of error is 145 / 8.4 pixels here: a thousandth of a degree moves the dot by
    // a fiftieth of a pixel.
    const int before = meter.paintCount();
    meter.setAzError(meter.azError() + 0.001);
    QVERIFY(!meter.refresh());
    QCoreApplication::processEvents();
    QCOMPARE(meter.paintCount(), before);
    meter.setAzError(meter.azError() + 0.5);
    QVERIFY(meter.refresh());
    QCoreApplication::processEvents();
    QVERIFY(meter.paintCount() > before);
    QVERIFY(!meter.refresh());
    readout.setValue(QStringLiteral("0.50"));
    QVERIFY(meter.refresh());
    QCoreApplication::processEvents();
    // Going inactive turns the dot red.
    meter.setActive(false);
    QVERIFY(meter.refresh());
}

void TestTrackError::smoothing()
{
    TrackError meter;
    place(meter, 210, 210);
    meter.setBeamwidth(10);
    meter.setSmoothing(true);
    meter.setSmoothingAlpha(0.5);
    meter.setAzError(7); // smoothed 3.5
    QVERIFY(near(meter.dotPoint(), {130, 105}));
    meter.setAzError(7); // 5.25, also when the value did not change
    QVERIFY(near(meter.dotPoint(), {142.5, 105}));
}

void TestTrackError::partialRepaintsMatchAWholePaint()
{
    MeterRig rig;
    TrackError& meter = rig.meter;
    PaintRegions painted;
    meter.installEventFilter(&painted);
    const MeterState start{0.5, 0.25, "0.50", "0.25"};
    rig.set(start);
    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    QTRY_VERIFY(!painted.regions.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(differingPixels(onScreen(meter), paintedAfresh(start)), 0);

    const QRect whole = meter.rect();
    const QRect azimuthArea = rig.azimuth.box().adjusted(-3, -3, 3, 3).toAlignedRect();
    QVERIFY(!azimuthArea.isEmpty());
    struct Row
    {
        const char* name;
        MeterState state;
        bool repaints;
        // The paint must stay inside this area; null leaves it to any part short of the whole meter.
        QRect within;
        // Set after the frame was taken and before it is painted, as a status arriving then is.
        std::optional<MeterState> late;
    };
    // Each move takes the dot at least a pixel, so the state shown is the state set.
    // clang-format off
    const Row rows[] = {
        {"nothing changed", start, false, {}, {}},
        {"the azimuth readout's digits", {0.5, 0.25, "0.51", "0.25"}, true, azimuthArea, {}},
        {"the dot moves", {1.5, -0.75, "0.51", "0.25"}, true, {}, {}},
        {"the dot passes under the elevation readout", {-2.78, -7.65, "-2.78", "-7.65"}, true, {}, {}},
        {"the dot comes back while the frame waits", {1.0, 1.0, "1.00", "1.00"}, true, {}, MeterState{-3.0, 2.0, "-3.00", "2.00"}},
        {"the late state follows", {-3.0, 2.0, "-3.00", "2.00"}, true, {}, {}},
        {"the same state again", {-3.0, 2.0, "-3.00", "2.00"}, false, {}, {}},
    };
    // clang-format on
    for (const Row& row : rows) {
        painted.regions.clear();
        rig.set(row.state);
        QVERIFY2(meter.refresh() == row.repaints, row.name);
        if (row.late)
            rig.set(*row.late);
        QCoreApplication::processEvents();
        QVERIFY2(painted.regions.isEmpty() != row.repaints, row.name);
        const QRegion region = painted.all();
        if (row.repaints) {
            QVERIFY2(!QRegion(whole).subtracted(region).isEmpty(), row.name);
            if (!row.within.isNull())
                QVERIFY2(region.subtracted(row.within).isEmpty(), row.name);
        }
        // What a paint of the whole of a new meter shows, to the pixel: the state of the frame,
        // never one set after it.
        QVERIFY2(differingPixels(onScreen(meter), paintedAfresh(row.state)) == 0, row.name);
    }
}

NORVEX_TEST_MAIN(TestTrackError)
#include "tst_trackerror.moc"
