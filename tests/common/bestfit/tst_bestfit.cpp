/*
 * Tests for a least-squares line and an ellipse fit over lists of points. Both fits return a
 * status, 0 or -1, and write their result through a reference. The tests fill the result with 9s
 * before the call, so a field that was left unwritten shows up; on failure all fields must be
 * zero. Ellipse inputs come from a generator with known axes, tilt and centre, and the fit has to
 * recover them.
 */
#include "bestfit/BestFit.h"

#include <QTest>

#include <cmath>

using namespace Zelvorin::Common;

namespace {

// n points of the ellipse with semi-axes (rx, ry), turned counter-clockwise by tilt about the
// centre, over the arc [from, to) in radians.
QList<QPointF> ellipsePoints(QPointF centre, double rx, double ry, double tilt, int n, double from = 0,
                             double to = 2 * M_PI)
{
    QList<QPointF> points;
    for (int i = 0; i < n; ++i) {
        // Dividing by n and not n - 1 leaves the end of the arc out, so a full turn does not
        // repeat its first point. Four points over a whole ellipse fall at 0, 90, 180 and 270
        // degrees.
        const double t = from + (to - from) * i / n;
        const double x = rx * std::cos(t);
        const double y = ry * std::sin(t);
        points << centre + QPointF(x * std::cos(tilt) - y * std::sin(tilt), x * std::sin(tilt) + y * std::cos(tilt));
    }
    return points;
}

// The comparison is exact on purpose: a failed fit must clear its result, not leave small or NaN
// leftovers.
bool isZero(const bestfit_line_s& r)
{
    return r.sxy == 0 && r.sxx == 0 && r.slope == 0 && r.intercept == 0;
}

bool isZero(const bestfit_ellipse_s& r)
{
    return r.semiAxisX == 0 && r.semiAxisY == 0 && r.angle == 0 && r.x0 == 0 && r.y0 == 0;
}

} // namespace

class TestBestFit : public QObject
{
    Q_OBJECT

private slots:
    void line_data();
    void line();
    void lineFailure_data();
    void lineFailure();
    void ellipse_data();
    void ellipse();
    void ellipseFailure_data();
    void ellipseFailure();
};

// sxx is the sum of squared x deviations from the mean and sxy the sum of x deviation times y
// deviation. The slope is sxy / sxx, and the line passes through the mean point.
void TestBestFit::line_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<double>("slope");
    QTest::addColumn<double>("intercept");
    QTest::addColumn<double>("sxx");
    QTest::addColumn<double>("sxy");
    // clang-format off
    QTest::newRow("exact") << QList<QPointF>{{0, 1}, {1, 3}, {2, 5}} << 2.0 << 1.0 << 2.0 << 4.0;
    // The means are 1.5 and 1.25, sxx is 5 and sxy is 4.5. That gives slope 0.9 and intercept 1.25
    // - 0.9 * 1.5 = -0.1.
    QTest::newRow("scattered") << QList<QPointF>{{0, 0}, {1, 1}, {2, 1}, {3, 3}} << 0.9 << -0.1 << 5.0 << 4.5;
    // Two points with different x are enough for a line.
    QTest::newRow("horizontal") << QList<QPointF>{{0, 2}, {5, 2}} << 0.0 << 2.0 << 12.5 << 0.0;
    QTest::newRow("falling, unordered") << QList<QPointF>{{4, -7}, {0, 1}, {2, -3}} << -2.0 << 1.0 << 8.0
                                        << -16.0;
    // clang-format on
}

void TestBestFit::line()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(double, slope);
    QFETCH(double, intercept);
    QFETCH(double, sxx);
    QFETCH(double, sxy);
    // Start from values that no row expects, so old contents cannot pass for a result.
    bestfit_line_s result{9, 9, 9, 9};
    QCOMPARE(bestfit_line(points, result), 0);
    QVERIFY(qAbs(result.slope - slope) < 1e-12);
    QVERIFY(qAbs(result.intercept - intercept) < 1e-12);
    QVERIFY(qAbs(result.sxx - sxx) < 1e-12);
    QVERIFY(qAbs(result.sxy - sxy) < 1e-12);
}

void TestBestFit::lineFailure_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::newRow("empty") << QList<QPointF>{};
    QTest::newRow("one point") << QList<QPointF>{{1, 2}};
    // With equal x values the spread sxx is zero and the slope has no finite value.
    QTest::newRow("vertical") << QList<QPointF>{{3, 0}, {3, 1}, {3, 5}};
    // The mean of three 0.1s is not exactly 0.1, so the spread is a rounding error, not zero.
    QTest::newRow("vertical at 0.1") << QList<QPointF>{{0.1, 0}, {0.1, 1}, {0.1, 2}};
    // Two entries meet a simple count check but still describe one place, so no direction is
    // defined.
    QTest::newRow("one point twice") << QList<QPointF>{{1, 2}, {1, 2}};
    QTest::newRow("NaN") << QList<QPointF>{{0, 0}, {1, std::nan("")}, {2, 2}};
    QTest::newRow("infinite") << QList<QPointF>{{0, 0}, {INFINITY, 1}, {2, 2}};
}

void TestBestFit::lineFailure()
{
    QFETCH(QList<QPointF>, points);
    bestfit_line_s result{9, 9, 9, 9};
    // Failure has two parts, the status and the cleared result, and both are checked.
    QCOMPARE(bestfit_line(points, result), -1);
    QVERIFY(isZero(result));
}

// The angle column has the opposite sign to the tilt given to ellipsePoints: points tilted by +30
// degrees expect -30. It is the turn that brings the axes back in line with x and y.
void TestBestFit::ellipse_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<double>("semiAxisX");
    QTest::addColumn<double>("semiAxisY");
    QTest::addColumn<double>("angle");
    QTest::addColumn<QPointF>("centre"); // in the input frame
    // clang-format off
    QTest::newRow("circle") << ellipsePoints({5, -3}, 2, 2, 0, 16) << 2.0 << 2.0 << 0.0 << QPointF(5, -3);
    QTest::newRow("wide") << ellipsePoints({0, 0}, 4, 1, 0, 12) << 4.0 << 1.0 << 0.0 << QPointF(0, 0);
    // The axes are not sorted by length: semiAxisX stays 0.5 although the other is 3.
    QTest::newRow("tall, off centre") << ellipsePoints({-2, 7}, 0.5, 3, 0, 9) << 0.5 << 3.0 << 0.0
                                      << QPointF(-2, 7);
    QTest::newRow("tilted 30") << ellipsePoints({1, 2}, 3, 1, M_PI / 6, 24) << 3.0 << 1.0 << -M_PI / 6
                               << QPointF(1, 2);
    // Ten points over part of the curve, from 0.3 to 2.5 radians, must be enough to recover the
    // whole ellipse.
    QTest::newRow("arc of a tilted one") << ellipsePoints({10, 20}, 5, 2, -0.4, 10, 0.3, 2.5) << 5.0 << 2.0
                                         << 0.4 << QPointF(10, 20);
    // Large coordinates and a 50:1 shape must not pass for a singular system.
    QTest::newRow("far away and narrow") << ellipsePoints({1e5, -2e5}, 100, 2, 0.7, 36) << 100.0 << 2.0 << -0.7
                                         << QPointF(1e5, -2e5);
    // clang-format on
}

void TestBestFit::ellipse()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(double, semiAxisX);
    QFETCH(double, semiAxisY);
    QFETCH(double, angle);
    QFETCH(QPointF, centre);
    bestfit_ellipse_s result{9, 9, 9, 9, 9};
    QCOMPARE(bestfit_ellipse(points, result), 0);
    // All five fields go into one message, so a failed check on any of them shows the whole fit.
    const QByteArray text = QByteArray::number(result.semiAxisX) + " " + QByteArray::number(result.semiAxisY) + " "
                            + QByteArray::number(result.angle) + " " + QByteArray::number(result.x0) + " "
                            + QByteArray::number(result.y0);
    QVERIFY2(qAbs(result.semiAxisX - semiAxisX) < 1e-6 && qAbs(result.semiAxisY - semiAxisY) < 1e-6, text);
    QVERIFY2(qAbs(result.angle - angle) < 1e-9, text);
    // The centre comes back in the frame turned by the angle.
    const double cs = std::cos(result.angle);
    const double sn = std::sin(result.angle);
    // This undoes the turn. For the row tilted by 30 degrees the angle is -30, so the centre (1,
    // 2) is returned as about (1.866, 1.232), and turning it back gives (1, 2) again.
    const QPointF back(result.x0 * cs + result.y0 * sn, -result.x0 * sn + result.y0 * cs);
    QVERIFY2(qAbs(back.x() - centre.x()) < 1e-6 && qAbs(back.y() - centre.y()) < 1e-6, text);
}

void TestBestFit::ellipseFailure_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QList<QPointF> hyperbola;
    QList<QPointF> parabola;
    QList<QPointF> line;
    QList<QPointF> cross;
    for (int i = -3; i <= 3; ++i) {
        // Points on both branches of x² - y² = 1. They fit a conic perfectly, so a small fitting
        // error alone does not prove an ellipse.
        hyperbola << QPointF(std::cosh(i * 0.5), std::sinh(i * 0.5))
                  << QPointF(-std::cosh(i * 0.5), std::sinh(i * 0.5));
        parabola << QPointF(i, i * i);
        line << QPointF(i, 2 * i + 1);
        // The two axes form the degenerate conic xy = 0, and the origin is added twice.
        cross << QPointF(i, 0) << QPointF(0, i);
    }
    const QList<QPointF> circle = ellipsePoints({0, 0}, 1, 1, 0, 4);
    QTest::newRow("empty") << QList<QPointF>{};
    QTest::newRow("four points") << circle;
    // Twelve entries but four distinct points. A conic needs five, so counting entries is not
    // enough to detect this.
    QTest::newRow("four distinct, repeated") << circle + circle + circle;
    QTest::newRow("on a line") << line;
    QTest::newRow("one point many times") << QList<QPointF>(8, QPointF(1, 1));
    QTest::newRow("hyperbola") << hyperbola;
    // A parabola lies on the border between ellipse and hyperbola, where rounding could tip the
    // decision either way.
    QTest::newRow("parabola") << parabola;
    QTest::newRow("two crossing lines") << cross;
    // Eight good points and one NaN: a single bad coordinate rejects the whole set.
    QTest::newRow("NaN") << ellipsePoints({0, 0}, 2, 1, 0, 8) + QList<QPointF>{{std::nan(""), 0}};
}

void TestBestFit::ellipseFailure()
{
    QFETCH(QList<QPointF>, points);
    bestfit_ellipse_s result{9, 9, 9, 9, 9};
    QCOMPARE(bestfit_ellipse(points, result), -1);
    QVERIFY(isZero(result));
}

NORVEX_APPLESS_TEST_MAIN(TestBestFit)
#include "tst_bestfit.moc"
