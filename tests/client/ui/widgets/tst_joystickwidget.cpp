/*
 * Checks how JoystickWidget turns axis values and a dead zone into pixels, through its geometry
 * getters and through grabbed images, and when it repaints. The expected numbers follow from a
 * radius of 120, half of the 240-pixel square: an axis value of 32768 or a dead zone of 100 would
 * span it fully. The repaint test counts paint events in a subclass and needs an exposed window,
 * while the drawing tests work on widgets that are never shown.
 */
#include "ui/widgets/JoystickWidget.h"

#include <QImage>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Zelvorin;

namespace {

const double JoystickNaN = std::numeric_limits<double>::quiet_NaN();

// Counts the paint events the widget gets.
class CountingWidget : public JoystickWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        JoystickWidget::paintEvent(event);
    }
};

QColor pixel(JoystickWidget& widget, QPoint fromCentre)
{
    // grab() paints the widget even when it is hidden, and so runs paintEvent(). Using this helper
    // while counting paints would raise the count.
    const QImage image = widget.grab().toImage();
    return image.pixelColor(widget.rect().center() + fromCentre);
}

} // namespace

class TestJoystickWidget : public QObject
{
    Q_OBJECT

private slots:
    void geometry();
    void deadzoneDrawnWithinTheSquare();
    void repaintsOnlyOnChange();
};

void TestJoystickWidget::geometry()
{
    struct Row
    {
        double x;
        double y;
        // Offset from the centre, with y growing downwards: value * 120 / 32768, cut towards zero.
        // So 16384 gives 60, 32767 gives 119 and -32768 gives -120. Values beyond the axis range
        // stop at its ends, and NaN leaves the dot in the centre.
        QPoint dot;
    };
    // clang-format off
    const Row rows[] = {
        {0, 0, {0, 0}},         {32767, 0, {119, 0}},   {-32768, 0, {-120, 0}},
        {0, 16384, {0, 60}},    {1e9, -1e9, {119, -120}}, {JoystickNaN, JoystickNaN, {0, 0}},
    };
    // clang-format on
    JoystickWidget widget;
    QCOMPARE(widget.minimumSize(), QSize(240, 240));
    // Wider than high on purpose: the radius comes from the shorter side, 240 / 2 = 120.
    widget.resize(300, 240);
    QCOMPARE(widget.radius(), 120);
    widget.setDeadzone(5);
    QCOMPARE(widget.deadzoneRadius(), 6);
    for (const Row& row : rows) {
        widget.updatePosition(Az, row.x);
        widget.updatePosition(El, row.y);
        QCOMPARE(widget.dotCentre(), row.dot);
    }
    // The square is 240 wide in a 300 wide widget: black inside, background outside.
    widget.updatePosition(Az, 16384);
    widget.updatePosition(El, 16384);
    QCOMPARE(pixel(widget, {-100, -100}), QColor(Qt::black));
    QVERIFY(pixel(widget, {-140, -100}) != QColor(Qt::black));
    QCOMPARE(pixel(widget, {60, 60}), QColor(Qt::red));
    // Antialiased 1-pixel lines spread over two pixels: light, not black.
    QVERIFY(qGray(pixel(widget, {0, -50}).rgb()) > 100);
}

void TestJoystickWidget::deadzoneDrawnWithinTheSquare()
{
    struct Row
    {
        double deadzone;
        int radius; // -1: no circle
    };
    // The dead zone is a percentage of the radius, held within 0 to 100: 50 gives 60, 250 and
    // 1e300 give 120, and -5 gives 0. NaN has no place in that range and yields -1.
    const Row rows[] = {{0, 0}, {50, 60}, {100, 120}, {250, 120}, {-5, 0}, {1e300, 120}, {JoystickNaN, -1}};
    JoystickWidget widget;
    widget.resize(240, 240);
    for (const Row& row : rows) {
        widget.setDeadzone(row.deadzone);
        QCOMPARE(widget.deadzoneRadius(), row.radius);
        // Painting never fails, whatever the value.
        QVERIFY(!widget.grab().isNull());
    }
    // The circle of radius 60 crosses the diagonal near (42, 42), away from the cross-hairs.
    auto onCircle = [&widget] {
        // 60 divided by the square root of 2 is about 42.4, so the antialiased line may fall on
        // any of these four pixels; one light enough is sufficient.
        for (const QPoint& at : {QPoint(42, 42), QPoint(43, 43), QPoint(42, 43), QPoint(43, 42)})
            if (qGray(pixel(widget, at).rgb()) > 60)
                return true;
        return false;
    };
    widget.setDeadzone(50);
    QVERIFY(onCircle());
    // This point lies about 42 pixels from the centre, inside the circle of 60, so the circle must
    // be an outline without a fill.
    QCOMPARE(pixel(widget, {30, 30}), QColor(Qt::black));
    // A radius of 12 keeps the circle far from the pixels that onCircle() samples.
    widget.setDeadzone(10);
    QVERIFY(!onCircle());
}

void TestJoystickWidget::repaintsOnlyOnChange()
{
    CountingWidget widget;
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QTRY_VERIFY(widget.paints > 0);
    const int start = widget.paints;
    // None of these three calls may repaint: the axis and the dead zone get the 0 they already
    // have, and AllAxes is not a single axis, so its value is not kept.
    widget.updatePosition(Az, 0);
    widget.updatePosition(AllAxes, 1000);
    widget.setDeadzone(0);
    // Lets a wrongly queued paint event be delivered before the count is compared.
    QTest::qWait(50);
    QCOMPARE(widget.paints, start);
    QCOMPARE(widget.positionValue(AllAxes), 0.0);
    widget.updatePosition(El, 1000);
    QTRY_COMPARE(widget.paints, start + 1);
    QCOMPARE(widget.positionValue(El), 1000.0);
    // A NaN dead zone always counts as a change.
    widget.setDeadzone(JoystickNaN);
    QTRY_COMPARE(widget.paints, start + 2);
    widget.setDeadzone(JoystickNaN);
    // NaN compares unequal even to itself, so repeating the same call repaints once more.
    QTRY_COMPARE(widget.paints, start + 3);
}

NORVEX_TEST_MAIN(TestJoystickWidget)
#include "tst_joystickwidget.moc"
