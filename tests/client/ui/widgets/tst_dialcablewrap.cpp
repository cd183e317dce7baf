/*
 * Checks how a DialCableWrap turns its limits and position into a bar with an orange marker.
 * ranges() reads the limits back without drawing. The other tests set range, rectangle and
 * position, make the wrap visible, draw it into an image and search for the marker's colour. A
 * usable range shows the marker, held within the bar; a broken one leaves the bar alone.
 */
#include "ui/widgets/DialCableWrap.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <limits>

using namespace Zelvorin;

class TestDialCableWrap : public QObject
{
    Q_OBJECT

private slots:
    void ranges();
    void markerClamps();
    void brokenRangeDrawsTheBarAlone();
};

namespace {

QImage drawn(DialCableWrap& wrap)
{
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    // Undefined pixels of a new image could otherwise pass for the marker.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    wrap.draw(painter);
    return image;
}

bool hasOrange(const QImage& image)
{
    // Only the exact colour counts; a pixel blended with the background is not taken for the
    // marker.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(255, 140, 0))
                return true;
    return false;
}

} // namespace

void TestDialCableWrap::ranges()
{
    DialCableWrap wrap;
    QCOMPARE(wrap.minHwLimit(), -495.0);
    QCOMPARE(wrap.maxHwLimit(), 495.0);
    QVERIFY(!wrap.isVisible());
    wrap.setMinHwLimit(-300);
    wrap.setMaxHwLimit(300);
    // Limits come back a tenth wider than they were set: 300 * 1.1 = 330.
    QCOMPARE(wrap.minHwLimit(), -330.0);
    QCOMPARE(wrap.maxHwLimit(), 330.0);
    wrap.setHasLimits(true);
    QCOMPARE(wrap.minHwLimit(), -330.0);
    // Without limits the bar spans two turns either way.
    wrap.setHasLimits(false);
    QCOMPARE(wrap.minHwLimit(), -720.0);
    QCOMPARE(wrap.maxHwLimit(), 720.0);
}

void TestDialCableWrap::markerClamps()
{
    // At -720 the formula gives 0, but the marker stops at 1; at 1000 it gives about 119 and stops
    // at 100. NaN fails every ordered comparison, so a clamp has to settle that case deliberately.
    struct Row
    {
        const char* name;
        double position;
        double offset;
    };
    // Bar 102 wide over -720..720: c = (p + 720) / 1440 * 100.
    const Row rows[] = {{"below the range", -1000, 1},
                        {"lowest", -720, 1},
                        {"zero in the middle", 0, 50},
                        {"above the range", 1000, 100},
                        {"NaN sits at the left", std::numeric_limits<double>::quiet_NaN(), 1}};
    for (const Row& row : rows) {
        DialCableWrap wrap;
        wrap.setHasLimits(false);
        QRect bar(10, 10, 102, 8);
        wrap.setRect(bar);
        wrap.setPosition(row.position);
        // qFuzzyCompare() is relative and does not work against 0; the expected offsets run from 1
        // to 100.
        QVERIFY2(qFuzzyCompare(wrap.markerOffset(), row.offset), row.name);
        wrap.setVisible(true);
        QVERIFY2(hasOrange(drawn(wrap)), row.name);
    }
}

void TestDialCableWrap::brokenRangeDrawsTheBarAlone()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the last row each limit is finite, but their distance, at least 2e308, exceeds the
    // largest double and becomes infinite.
    struct Row
    {
        const char* name;
        double minimum;
        double maximum;
    };
    // Both limit reads failing leaves 0 and 0.
    const Row rows[] = {{"zero span", 0, 0}, {"reversed", 100, -100}, {"NaN", nan, nan}, {"infinite", -1e308, 1e308}};
    for (const Row& row : rows) {
        DialCableWrap wrap;
        wrap.setHasLimits(true);
        wrap.setMinHwLimit(row.minimum);
        wrap.setMaxHwLimit(row.maximum);
        wrap.setMinSwLimit(-50);
        wrap.setMaxSwLimit(50);
        wrap.setPosition(10);
        QRect bar(10, 10, 102, 8);
        wrap.setRect(bar);
        wrap.setVisible(true);
        const QImage image = drawn(wrap);
        QVERIFY2(!hasOrange(image), row.name);
        // The bar's outline is still drawn.
        QVERIFY2(image.pixelColor(10, 10).alpha() > 0, row.name);
    }
}

NORVEX_TEST_MAIN(TestDialCableWrap)
#include "tst_dialcablewrap.moc"
