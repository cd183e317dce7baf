/*
 * Checks how AgcMeterButton turns level, maximum and state flags into a painted bar, and when it
 * decides to repaint. The painting tests set up a meter that is never shown, grab a picture and
 * compare single pixels with the expected colour, next to computed values such as barColor and
 * emptyShare. The repaint test shows one meter and applies a series of changes to it: refresh says
 * whether a repaint is due, paintCount whether it took place.
 */
#include "ui/widgets/AgcMeterButton.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <limits>

using namespace Zelvorin;

namespace {

constexpr double AgcNaN = std::numeric_limits<double>::quiet_NaN();

// Grabbing paints the widget afresh, shown or not, so the setters need no refresh before a picture
// is taken.
QImage picture(AgcMeterButton& meter)
{
    return meter.grab().toImage();
}

} // namespace

class TestAgcMeterButton : public QObject
{
    Q_OBJECT

private slots:
    void colours();
    void levels();
    void border();
    void settersOnlyStore();
    void doubleClick();
    void repaintsOnlyWhatIsSeen();
};

void TestAgcMeterButton::colours()
{
    struct Row
    {
        const char* name;
        bool acquire, saturated, hysteresis, above, checked;
        // Given without alpha; the checks add 0xff000000, because the pixels of the picture are
        // opaque.
        QRgb colour;
    };
    // The rows fix which flag wins. With acquisition on, saturation beats hysteresis, and
    // hysteresis beats the threshold: the first row has both set and is still red. With
    // acquisition off the flags are ignored and the bar is green. Being checked picks the brighter
    // shade of each colour.
    const Row rows[] = {
        {"saturated checked", true, true, true, false, true, 0xff0000},
        {"saturated", true, true, false, true, false, 0x800000},
        {"hysteresis checked", true, false, true, false, true, 0xffff00},
        {"hysteresis", true, false, true, true, false, 0x808000},
        {"below threshold checked", true, false, false, false, true, 0xffa500},
        {"below threshold", true, false, false, false, false, 0xd68b00},
        {"acquired checked", true, false, false, true, true, 0x00ff00},
        {"acquired", true, false, false, true, false, 0x008000},
        {"acquisition off, saturated", false, true, true, false, true, 0x00ff00},
        {"acquisition off, below", false, false, false, false, false, 0x008000},
    };
    for (const Row& row : rows) {
        AgcMeterButton meter;
        meter.resize(22, 100);
        meter.setName(QString());
        meter.setMaximum(100);
        // A level equal to the maximum fills the bar, so the pixel read below is sure to lie on
        // it.
        meter.setLevel(100);
        meter.setAcquireEnabled(row.acquire);
        meter.setSaturated(row.saturated);
        meter.setInHysteresis(row.hysteresis);
        meter.setAboveThreshold(row.above);
        meter.setChecked(row.checked);
        QVERIFY2(meter.barColor().rgb() == (0xff000000 | row.colour), row.name);
        // Inside the bar, clear of the border and the caption.
        QVERIFY2(picture(meter).pixel(11, 90) == (0xff000000 | row.colour), row.name);
    }
}

void TestAgcMeterButton::levels()
{
    struct Row
    {
        double level, maximum;
        // Share left empty from the top, 1 - level / maximum held within 0 to 1: 50 of 100 gives
        // 0.5, 150 of 100 gives 0 and -5 of 100 gives 1. A negative or NaN maximum also leaves the
        // bar empty.
        double empty;
    };
    // A maximum of 0 and a NaN level would divide by zero or reach the painter: no bar.
    const Row rows[] = {{-5, 100, 1.0},     {0, 100, 1.0},    {50, 100, 0.5},    {150, 100, 0.0},
                        {AgcNaN, 100, 1.0}, {-5, 0, 1.0},     {0, 0, 1.0},       {50, 0, 1.0},
                        {150, 0, 1.0},      {AgcNaN, 0, 1.0}, {50, AgcNaN, 1.0}, {50, -10, 1.0}};
    for (const Row& row : rows) {
        const QByteArray name = QByteArray::number(row.level) + " of " + QByteArray::number(row.maximum);
        AgcMeterButton meter;
        meter.resize(22, 100);
        meter.setName(QString());
        meter.setMaximum(row.maximum);
        meter.setLevel(row.level);
        // An exact comparison works here, as 0, 0.5 and 1 have exact double values.
        QVERIFY2(meter.emptyShare() == row.empty, name.constData());
        const QImage image = picture(meter);
        // The unchecked green with full alpha; no flag is set on this meter, so its bar must have
        // this colour.
        const QRgb green = 0xff008000;
        // Inner area rows 2 .. 97; the bar fills from 2 + 96 × empty down.
        const bool low = image.pixel(11, 95) == green;
        const bool high = image.pixel(11, 4) == green;
        // Half empty puts the top of the bar at 2 + 96 × 0.5 = 50, so row 52 lies inside it and
        // row 48 above it.
        const bool middleBelow = image.pixel(11, 52) == green;
        const bool middleAbove = image.pixel(11, 48) == green;
        QVERIFY2(low == (row.empty < 1.0), name.constData());
        QVERIFY2(high == (row.empty == 0.0), name.constData());
        if (row.empty == 0.5) {
            QVERIFY2(middleBelow && !middleAbove, name.constData());
        }
    }
}

void TestAgcMeterButton::border()
{
    AgcMeterButton meter;
    meter.resize(22, 100);
    meter.setName(QString());
    meter.setMaximum(100);
    meter.setLevel(0);
    // Column 0 belongs to the border, which turns from black to bright green when the meter is
    // checked.
    QCOMPARE(picture(meter).pixel(0, 20), qRgb(0, 0, 0));
    meter.setChecked(true);
    QCOMPARE(picture(meter).pixel(0, 20), qRgb(0, 0xff, 0));
}

void TestAgcMeterButton::settersOnlyStore()
{
    AgcMeterButton meter;
    QCOMPARE(meter.name(), QStringLiteral("Channel"));
    QCOMPARE(meter.maximum(), 200.0);
    meter.setName(QStringLiteral("<b>1 - Sat</b>"));
    meter.setLevel(AgcNaN);
    // The setter keeps NaN as it came; emptyShare copes with it, as levels() checks.
    QVERIFY(std::isnan(meter.level()));
    meter.setLevel(20);
    QCOMPARE(meter.level(), 20.0);
    meter.setReceiverConnected(true);
    QVERIFY(meter.receiverConnected());
    // Markup in the name is drawn as text; painting with it and the icon must simply work.
    meter.resize(22, 100);
    QVERIFY(!picture(meter).isNull());
    // The last pixel of a 22 by 100 widget is (21, 99), so the whole area up to its corners takes
    // clicks.
    QVERIFY(meter.hitButton(QPoint(21, 99)));
    QVERIFY(meter.hitButton(QPoint(0, 0)));
}

void TestAgcMeterButton::doubleClick()
{
    AgcMeterButton meter;
    meter.resize(22, 100);
    QSignalSpy spy(&meter, &AgcMeterButton::doubleClicked);
    // The right button goes first, so the count of 1 at the end can only come from the left one.
    QTest::mouseDClick(&meter, Qt::RightButton, {}, QPoint(10, 50));
    QCOMPARE(spy.count(), 0);
    QTest::mouseDClick(&meter, Qt::LeftButton, {}, QPoint(10, 50));
    QCOMPARE(spy.count(), 1);
}

void TestAgcMeterButton::repaintsOnlyWhatIsSeen()
{
    AgcMeterButton meter(nullptr);
    meter.setMaximum(100);
    // A height of 204 leaves 200 rows inside the border, two for each unit of level: a step of 0.1
    // moves the bar by 0.2 pixel, a step of 10 by 20 pixels.
    meter.resize(22, 204);
    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    QTRY_VERIFY(meter.paintCount() > 0);
    // Lets the paints caused by showing the window finish before any are counted.
    QCoreApplication::processEvents();
    struct Row
    {
        const char* name;
        // Runs on the one shared meter and stays in effect, so the order of the rows matters.
        std::function<void()> change;
        bool repaints;
    };
    // clang-format off
    const Row rows[] = {
        {"nothing changed", [] {}, false},
        {"a level change below a pixel (200 pixels for 100)", [&] { meter.setLevel(meter.level() + 0.1); }, false},
        {"a level change of several pixels", [&] { meter.setLevel(meter.level() + 10.0); }, true},
        {"acquisition on turns the bar orange", [&] { meter.setAcquireEnabled(true); }, true},
        {"a new name", [&] { meter.setName(QStringLiteral("1 - S")); }, true},
        {"the receiver icon", [&] { meter.setReceiverConnected(true); }, true},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Clears paints still pending from the row before, which would otherwise count for this
        // one.
        QCoreApplication::processEvents();
        const int before = meter.paintCount();
        row.change();
        QVERIFY2(meter.refresh() == row.repaints, row.name);
        // A scheduled paint only runs in the event loop; this also gives an unwanted one the
        // chance to show up.
        QCoreApplication::processEvents();
        QVERIFY2((meter.paintCount() > before) == row.repaints, row.name);
    }
}

NORVEX_TEST_MAIN(TestAgcMeterButton)
#include "tst_agcmeterbutton.moc"
