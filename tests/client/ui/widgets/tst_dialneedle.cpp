/*
 * Checks where a DialNeedle points and when its shape is built anew. A setter that changes a value
 * marks the needle for a rebuild, and draw() carries it out if the needle is visible. The tests
 * therefore set values, draw once and then read needsRebuild() and boundingRect() rather than
 * pixels.
 */
#include "ui/widgets/DialNeedle.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Zelvorin;

class TestDialNeedle : public QObject
{
    Q_OBJECT

private slots:
    void directions();
    void unchangedAngleStaysClean();
    void hiddenNeedleIsNotBuilt();
    void nanAngleDrawsWithoutCrash();
};

namespace {

// The image is left unfilled because nobody reads it; the draw is made for the shape it builds.
void drawOnce(DialNeedle& needle)
{
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    needle.draw(painter);
}

} // namespace

void TestDialNeedle::directions()
{
    // The direction is angle plus offset, clockwise from 12 o'clock, with y growing downwards: dx
    // = sin, dy = -cos. So 90 - 90 = 0 gives (0, -1), and 450 equals 90 and gives (1, 0).
    struct Row
    {
        const char* name;
        double angle;
        double offset;
        double dx; // unit direction of the tip from the pivot
        double dy;
    };
    // clang-format off
    const Row rows[] = {
        {"12 o'clock", 0, 0, 0, -1},
        {"elevation 90 shows up", 90, -90, 0, -1},
        {"3 o'clock", 90, 0, 1, 0},
        {"6 o'clock", 180, 0, 0, 1},
        {"elevation 0 at 9 o'clock", 0, -90, -1, 0},
        {"a whole turn more", 450, 0, 1, 0},
    };
    // clang-format on
    for (const Row& row : rows) {
        DialNeedle needle;
        needle.setCenter(200, 200);
        needle.setLength(100);
        needle.setOffset(row.offset);
        needle.setAngle(row.angle);
        QVERIFY2(needle.needsRebuild(), row.name);
        drawOnce(needle);
        QVERIFY2(!needle.needsRebuild(), row.name);
        const QRectF box = needle.boundingRect();
        // The tip lies 90 out from the pivot; the base only 3 either side.
        const QPointF far(200 + 90 * row.dx, 200 + 90 * row.dy);
        QVERIFY2(box.adjusted(-1, -1, 1, 1).contains(far), row.name);
        QVERIFY2(box.width() <= 92 && box.height() <= 92, row.name);
        // A point 20 behind the pivot must lie outside, which rules out a needle reaching both
        // ways. At 3 o'clock the tip is (290, 200) and this point (180, 200).
        QVERIFY2(!box.adjusted(-1, -1, 1, 1).contains(QPointF(200 - 20 * row.dx, 200 - 20 * row.dy)), row.name);
    }
}

void TestDialNeedle::unchangedAngleStaysClean()
{
    DialNeedle needle;
    needle.setLength(50);
    needle.setAngle(30);
    drawOnce(needle);
    needle.setAngle(30);
    needle.setColor(needle.color());
    // No centre was set before, so this stays clean because a needle starts at (0, 0).
    needle.setCenter(0, 0);
    QVERIFY(!needle.needsRebuild());
    needle.setAngle(31);
    QVERIFY(needle.needsRebuild());
}

void TestDialNeedle::hiddenNeedleIsNotBuilt()
{
    DialNeedle needle;
    needle.setLength(50);
    needle.setVisible(false);
    needle.setAngle(45);
    drawOnce(needle);
    // The rebuild stays due while hidden, so the new angle is not lost and the first draw after
    // showing takes it up.
    QVERIFY(needle.needsRebuild());
    QVERIFY(needle.boundingRect().isNull());
    needle.setVisible(true);
    drawOnce(needle);
    QVERIFY(!needle.needsRebuild());
    QVERIFY(!needle.boundingRect().isNull());
}

void TestDialNeedle::nanAngleDrawsWithoutCrash()
{
    DialNeedle needle;
    needle.setCenter(100, 100);
    needle.setLength(50);
    needle.setAngle(std::numeric_limits<double>::quiet_NaN());
    drawOnce(needle);
    // A NaN always counts as a new value, so the next real one is taken.
    needle.setAngle(std::numeric_limits<double>::quiet_NaN());
    QVERIFY(needle.needsRebuild());
    needle.setAngle(0);
    drawOnce(needle);
    // At 0 the needle points up from y = 100, so its top must be above 60. A NaN left in the box
    // would make the comparison false and fail the test.
    QVERIFY(needle.boundingRect().top() < 100 - 40);
}

NORVEX_TEST_MAIN(TestDialNeedle)
#include "tst_dialneedle.moc"
