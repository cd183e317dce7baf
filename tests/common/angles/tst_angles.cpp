/*
 * Table-driven tests for free functions that wrap, compare and clamp angles in degrees, plus a
 * plain clamp and unit conversions. Qt Test pairs a slot with the slot of the same name ending in
 * _data: the _data slot declares columns and adds rows, then the test slot runs once per row and
 * fetches values by column name. The wrapping tests compare results exactly, NaN included, while
 * angleDelta gets a small tolerance. Huge, infinite and NaN inputs sit beside the ordinary ones,
 * so the tables also fix the behaviour at the edges.
 */
#include "angles/Angles.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Exact comparison in which NaN matches NaN.
bool sameValue(double actual, double expected)
{
    // NaN never equals itself, so without the first half the rows that expect NaN could not pass.
    // Infinities match through ==, and so do 0.0 and -0.0, which means the sign of a zero is not
    // checked.
    return (std::isnan(actual) && std::isnan(expected)) || actual == expected;
}

} // namespace

// Slots share their names with the functions under test. Inside the class an unqualified call
// would find the slot, so the calls are written with a leading :: to reach the global function.
class tst_Angles : public QObject
{
    Q_OBJECT

private slots:
    // The rows describe a half-open window [min, max): min is a legal result and max wraps down to
    // min. The angle moves by whole turns of 360 whatever the width of the window. Values must be
    // streamed in the order the columns are declared.
    void wrapTo_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("expected");
        QTest::newRow("max wraps to min") << 360.0 << 0.0 << 360.0 << 0.0;
        QTest::newRow("half turn to lower end") << 180.0 << -180.0 << 180.0 << -180.0;
        QTest::newRow("min stays") << -180.0 << -180.0 << 180.0 << -180.0;
        QTest::newRow("two turns") << 725.0 << 0.0 << 360.0 << 5.0;
        QTest::newRow("negative") << -10.0 << 0.0 << 360.0 << 350.0;
        // Ten turns up: -3595 + 3600 = 5.
        QTest::newRow("many negative turns") << -3595.0 << 0.0 << 360.0 << 5.0;
        QTest::newRow("dial window") << 300.0 << -90.0 << 270.0 << -60.0;
        QTest::newRow("inside untouched") << 12.25 << 0.0 << 360.0 << 12.25;
        QTest::newRow("fraction") << 370.5 << 0.0 << 360.0 << 10.5;
        // With a window narrower than a turn the result can land outside it. From below, -100
        // gains one turn and becomes 260, past max; from above, 200 loses one turn and becomes
        // -160, under min. The side the angle came from decides the answer.
        QTest::newRow("narrow window from below") << -100.0 << 0.0 << 180.0 << 260.0;
        QTest::newRow("narrow window from above") << 200.0 << 0.0 << 180.0 << -160.0;
        // This is 360 * 10^13 + 5 and lies below 2^53, so the double holds it exactly and the
        // remainder must be exactly 5.
        QTest::newRow("exact huge") << 3600000000000005.0 << 0.0 << 360.0 << 5.0;
        // 1e20 is exact as a double, and its remainder by 360 is 280. Neighbouring doubles are
        // 16384 apart here, so subtracting 360 again and again would never change the value; a
        // true remainder is needed.
        QTest::newRow("1e20") << 1e20 << 0.0 << 360.0 << 280.0;
        QTest::newRow("-1e20") << -1e20 << 0.0 << 360.0 << 80.0;
        QTest::newRow("1e20 centred") << 1e20 << -180.0 << 180.0 << -80.0;
        // An infinite angle has no place within a turn, so NaN is expected rather than one of the
        // window ends.
        QTest::newRow("+inf") << kInf << 0.0 << 360.0 << kNaN;
        QTest::newRow("-inf") << -kInf << -180.0 << 180.0 << kNaN;
        QTest::newRow("NaN") << kNaN << 0.0 << 360.0 << kNaN;
    }

    void wrapTo()
    {
        QFETCH(double, angle);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, expected);
        const double result = ::wrapTo(angle, min, max);
        // Seventeen significant digits identify a double uniquely, so a failure message shows even
        // a last-bit difference.
        QVERIFY2(sameValue(result, expected), qPrintable(QString::number(result, 'g', 17)));
    }

    // For these magnitudes the test checks properties instead of listing expected values: the
    // result lies in the window and differs from the angle by whole turns.
    void wrapToHugeStaysInWindow_data()
    {
        QTest::addColumn<double>("angle");
        QTest::newRow("1e300") << 1e300;
        QTest::newRow("-1e300") << -1e300;
        QTest::newRow("max double") << std::numeric_limits<double>::max();
        QTest::newRow("lowest double") << std::numeric_limits<double>::lowest();
        QTest::newRow("just below 2^53") << 9007199254740991.0;
        // Adding 360 to this value rounds to exactly 360.0, the excluded end of the window from 0.
        // The result must still come out below max.
        QTest::newRow("tiny negative") << -1e-300;
    }

    void wrapToHugeStaysInWindow()
    {
        QFETCH(double, angle);
        // Each window is one full turn wide, so every finite angle has a place in it. The 0.5
        // start covers a lower end that is not a whole number.
        for (const double min : {0.0, -90.0, -180.0, 0.5}) {
            const double result = ::wrapTo(angle, min, min + 360.0);
            QVERIFY2(result >= min && result < min + 360.0, qPrintable(QString::number(result, 'g', 17)));
            // Whole turns only: the same place within the turn, whatever the window.
            const double offset = result - ::wrapTo(angle, 0.0, 360.0);
            // remainder gives the signed distance to the nearest multiple of 360, so an offset a
            // hair under 360 counts as close to zero; fmod would report almost 360 for it. The
            // tolerance absorbs the rounding of the subtraction.
            QVERIFY(std::fabs(std::remainder(offset, 360.0)) < 1e-9);
        }
    }

    // The expected value is the angle moved by whole turns into [reference - 180, reference +
    // 180). For 10 around 350 that window is [170, 530), which gives 370.
    void referenceTo_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("reference");
        QTest::addColumn<double>("expected");
        QTest::newRow("near reference") << 10.0 << 0.0 << 10.0;
        QTest::newRow("upper end excluded") << 180.0 << 0.0 << -180.0;
        QTest::newRow("lower end kept") << -180.0 << 0.0 << -180.0;
        QTest::newRow("around 350") << 10.0 << 350.0 << 370.0;
        // The window around 100 is [-80, 280), and three turns up bring -1000 to 80.
        QTest::newRow("far below") << -1000.0 << 100.0 << 80.0;
        QTest::newRow("huge") << 1e20 << 0.0 << -80.0;
        QTest::newRow("+inf angle") << kInf << 0.0 << kNaN;
        QTest::newRow("-inf angle") << -kInf << 0.0 << kNaN;
        QTest::newRow("NaN angle") << kNaN << 0.0 << kNaN;
        // A bad reference is treated differently from a bad angle: with a NaN reference the angle
        // comes back unchanged, and with an infinite one the result is that infinity.
        QTest::newRow("NaN reference") << 10.0 << kNaN << 10.0;
        QTest::newRow("+inf reference") << 10.0 << kInf << kInf;
    }

    void referenceTo()
    {
        QFETCH(double, angle);
        QFETCH(double, reference);
        QFETCH(double, expected);
        const double result = ::referenceTo(angle, reference);
        QVERIFY2(sameValue(result, expected), qPrintable(QString::number(result, 'g', 17)));
    }

    // The result is a minus b brought into (-180, 180]. The half turn is +180 whichever argument
    // is larger, the opposite end from the one wrapTo keeps. For 10 and 350 the raw difference
    // -340 becomes 20.
    void angleDiff_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("expected");
        QTest::newRow("across zero up") << 10.0 << 350.0 << 20.0;
        QTest::newRow("across zero down") << 350.0 << 10.0 << -20.0;
        QTest::newRow("half turn a=0") << 0.0 << 180.0 << 180.0;
        QTest::newRow("half turn a=180") << 180.0 << 0.0 << 180.0;
        QTest::newRow("equal") << 42.0 << 42.0 << 0.0;
        QTest::newRow("turns apart") << 5.0 << 725.0 << 0.0;
        // The raw difference is -1e20, which lies 80 above a whole number of turns.
        QTest::newRow("huge b") << 0.0 << 1e20 << 80.0;
        QTest::newRow("+inf b") << 10.0 << kInf << kNaN;
        QTest::newRow("-inf a") << -kInf << 10.0 << kNaN;
        QTest::newRow("NaN b") << 10.0 << kNaN << kNaN;
    }

    void angleDiff()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, expected);
        const double result = ::angleDiff(a, b);
        QVERIFY2(sameValue(result, expected), qPrintable(QString::number(result, 'g', 17)));
    }

    // The sign convention matches angleDiff, but results are checked within a tolerance. No row
    // holds a half turn, because its sign is left open and tested separately by magnitude.
    void angleDelta_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("expected");
        QTest::newRow("across zero down") << 350.0 << 10.0 << -20.0;
        QTest::newRow("across zero up") << 10.0 << 350.0 << 20.0;
        QTest::newRow("quarter") << 90.0 << 0.0 << 90.0;
        QTest::newRow("negative angles") << -30.0 << 30.0 << -60.0;
        QTest::newRow("turns apart") << 725.0 << 5.0 << 0.0;
        // Neighbouring doubles whose computed cosine rounds to just above 1.
        QTest::newRow("2.5 and next") << 2.5000000000000004 << 2.5 << 0.0;
        QTest::newRow("30.75 and next") << 30.750000000000004 << 30.75 << 0.0;
        QTest::newRow("61.25 and next") << 61.25 << 61.250000000000007 << 0.0;
    }

    void angleDelta()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, expected);
        const double result = ::angleDelta(a, b);
        // Checked before the tolerance so that a NaN or infinite result is reported as such and
        // not as a plain mismatch.
        QVERIFY2(std::isfinite(result), qPrintable(QString::number(result, 'g', 17)));
        QVERIFY2(std::fabs(result - expected) < 1e-9, qPrintable(QString::number(result, 'g', 17)));
    }

    void angleDeltaEqualIsExactZero_data()
    {
        QTest::addColumn<double>("x");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("fraction") << 123.456;
        QTest::newRow("negative") << -359.9;
        QTest::newRow("huge") << 1e20;
    }

    void angleDeltaEqualIsExactZero()
    {
        QFETCH(double, x);
        // QCOMPARE on doubles uses a relative tolerance, which shrinks to nothing when the
        // expected value is 0.0, so this demands an exact zero.
        QCOMPARE(::angleDelta(x, x), 0.0);
    }

    void angleDeltaHalfTurnHasMagnitude180()
    {
        // Both +180 and -180 describe a half turn, so the sign is dropped before comparing.
        QCOMPARE(std::fabs(::angleDelta(180.0, 0.0)), 180.0);
        QCOMPARE(std::fabs(::angleDelta(0.0, 180.0)), 180.0);
    }

    void angleDeltaNonFinite_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::newRow("+inf") << kInf << 0.0;
        QTest::newRow("-inf") << 0.0 << -kInf;
        QTest::newRow("NaN") << kNaN << 10.0;
    }

    void angleDeltaNonFinite()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        // Either NaN or an infinity is accepted here, unlike angleDiff, whose rows require NaN.
        QVERIFY(!std::isfinite(::angleDelta(a, b)));
    }

    // Elevation folds back at the poles instead of jumping: 100 is 10 past the zenith and becomes
    // 80, and -100 becomes -80. Both ends, -90 and 90, are legal results.
    void normalizeElevation_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        QTest::newRow("inside") << 45.0 << 45.0;
        QTest::newRow("zenith") << 90.0 << 90.0;
        QTest::newRow("over the top") << 100.0 << 80.0;
        QTest::newRow("below") << -100.0 << -80.0;
        QTest::newRow("half turn") << 180.0 << 0.0;
        QTest::newRow("three quarters") << 270.0 << -90.0;
        QTest::newRow("lower end") << -90.0 << -90.0;
        QTest::newRow("a turn and a bit") << 370.0 << 10.0;
        // 1e20 sits at 280 within its turn, which is the same direction as -80.
        QTest::newRow("huge") << 1e20 << -80.0;
        QTest::newRow("+inf") << kInf << kNaN;
        QTest::newRow("-inf") << -kInf << kNaN;
        QTest::newRow("NaN") << kNaN << kNaN;
    }

    void normalizeElevation()
    {
        QFETCH(double, x);
        QFETCH(double, expected);
        const double result = ::normalizeElevation(x);
        QVERIFY2(sameValue(result, expected), qPrintable(QString::number(result, 'g', 17)));
    }

    // The angle is wrapped into the full turn centred on the midpoint of the two limits, not into
    // the limits themselves. Limits -10 and 10 give [-180, 180), so 355 becomes -5 and 20 stays
    // 20; limits 10 and 350 give [0, 360), so 370 becomes 10.
    void wrapToLimits_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("limit1");
        QTest::addColumn<double>("limit2");
        QTest::addColumn<double>("expected");
        QTest::newRow("crossing zero") << 355.0 << -10.0 << 10.0 << -5.0;
        QTest::newRow("limits swapped") << 355.0 << 10.0 << -10.0 << -5.0;
        QTest::newRow("outside, nearer upper") << 20.0 << -10.0 << 10.0 << 20.0;
        QTest::newRow("outside, nearer lower") << 300.0 << -10.0 << 10.0 << -60.0;
        QTest::newRow("window top excluded") << 190.0 << -10.0 << 10.0 << -170.0;
        QTest::newRow("wide range") << 370.0 << 10.0 << 350.0 << 10.0;
        // Once the limits span a full turn or more, no wrapping takes place and the angle keeps
        // its turn count. A NaN or infinite limit has the same effect.
        QTest::newRow("full turn unchanged") << 725.0 << 0.0 << 360.0 << 725.0;
        QTest::newRow("more than a turn unchanged") << -400.0 << -270.0 << 270.0 << -400.0;
        QTest::newRow("NaN limit unchanged") << 725.0 << kNaN << 10.0 << 725.0;
        QTest::newRow("inf limit unchanged") << 725.0 << -kInf << 10.0 << 725.0;
        QTest::newRow("huge") << 1e20 << -10.0 << 10.0 << -80.0;
        QTest::newRow("+inf") << kInf << -10.0 << 10.0 << kNaN;
        QTest::newRow("-inf") << -kInf << 10.0 << 350.0 << kNaN;
        QTest::newRow("NaN") << kNaN << -10.0 << 10.0 << kNaN;
    }

    void wrapToLimits()
    {
        QFETCH(double, angle);
        QFETCH(double, limit1);
        QFETCH(double, limit2);
        QFETCH(double, expected);
        const double result = ::wrapToLimits(angle, limit1, limit2);
        QVERIFY2(sameValue(result, expected), qPrintable(QString::number(result, 'g', 17)));
    }

    // One table drives isInLimits, closestLimit and clampToLimits, so their answers for the same
    // input can be read side by side.
    void limits_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("limit1");
        QTest::addColumn<double>("limit2");
        QTest::addColumn<int>("inLimits");
        QTest::addColumn<double>("closest");
        QTest::addColumn<double>("clamped");
        // 355 counts as -5, which is inside and nearer to -10 than to 10. Clamping returns the
        // angle as it was given, 355, not its wrapped form.
        QTest::newRow("wrapped inside") << 355.0 << -10.0 << 10.0 << 1 << -10.0 << 355.0;
        QTest::newRow("outside") << 20.0 << -10.0 << 10.0 << 0 << 10.0 << 10.0;
        QTest::newRow("below lower") << 5.0 << 10.0 << 350.0 << 0 << 10.0 << 10.0;
        QTest::newRow("swapped below lower") << 5.0 << 350.0 << 10.0 << 0 << 10.0 << 10.0;
        QTest::newRow("near upper") << 355.0 << 10.0 << 350.0 << 0 << 350.0 << 350.0;
        QTest::newRow("inside, passed as given") << 370.0 << 10.0 << 350.0 << 1 << 10.0 << 370.0;
        QTest::newRow("on lower") << 10.0 << 10.0 << 350.0 << 1 << 10.0 << 10.0;
        QTest::newRow("on upper") << 350.0 << 10.0 << 350.0 << 1 << 350.0 << 350.0;
        // On a tie the upper limit is chosen.
        QTest::newRow("equal distance") << 180.0 << 0.0 << 360.0 << 1 << 360.0 << 180.0;
        // Limits a full turn apart switch wrapping off, so 400 is compared as it stands and is
        // outside, although 40 would be inside.
        QTest::newRow("full turn, no wrap") << 400.0 << 0.0 << 360.0 << 0 << 360.0 << 360.0;
        QTest::newRow("full turn, below") << -5.0 << 360.0 << 0.0 << 0 << 0.0 << 0.0;
        QTest::newRow("wide limits clamp") << 600.0 << -270.0 << 270.0 << 0 << 270.0 << 270.0;
        QTest::newRow("+inf") << kInf << -10.0 << 10.0 << 0 << 10.0 << 10.0;
        QTest::newRow("+inf, full turn") << kInf << 0.0 << 360.0 << 0 << 360.0 << 360.0;
        // The nearest limit and the clamped value differ here: both limits are infinitely far away
        // and the upper one is reported, while clamping goes to the lower one.
        QTest::newRow("-inf, full turn") << -kInf << 0.0 << 360.0 << 0 << 360.0 << 0.0;
    }

    void limits()
    {
        QFETCH(double, angle);
        QFETCH(double, limit1);
        QFETCH(double, limit2);
        QFETCH(int, inLimits);
        QFETCH(double, closest);
        QFETCH(double, clamped);
        // The membership test runs with the limits in both orders for every row. The other two
        // functions see swapped limits just in the rows that list them that way.
        QCOMPARE(::isInLimits(angle, limit1, limit2), inLimits);
        QCOMPARE(::isInLimits(angle, limit2, limit1), inLimits);
        QCOMPARE(::closestLimit(angle, limit1, limit2), closest);
        QCOMPARE(::clampToLimits(angle, limit1, limit2), clamped);
    }

    void isInLimitsIgnoresLimitOrder()
    {
        // Steps of 0.5 add without rounding, so the sweep hits 10, 350 and their copies a turn
        // away exactly, where an order-dependent comparison would show.
        for (double angle = -720.0; angle <= 720.0; angle += 0.5)
            QCOMPARE(::isInLimits(angle, 10.0, 350.0), ::isInLimits(angle, 350.0, 10.0));
    }

    void notANumberIsNeverInLimits_data()
    {
        QTest::addColumn<double>("limit1");
        QTest::addColumn<double>("limit2");
        QTest::newRow("narrow") << -10.0 << 10.0;
        QTest::newRow("full turn") << 0.0 << 360.0;
    }

    void notANumberIsNeverInLimits()
    {
        QFETCH(double, limit1);
        QFETCH(double, limit2);
        QCOMPARE(::isInLimits(kNaN, limit1, limit2), 0);
        // Whatever the angle, the nearest limit is one of the two limits.
        const double closest = ::closestLimit(kNaN, limit1, limit2);
        // Which of the two limits is returned is left open. A NaN result would fail, since it
        // equals neither.
        QVERIFY(closest == limit1 || closest == limit2);
    }

    // The bounds come before the value in the argument list, and the columns follow that order.
    void clamp_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("above") << -1.0 << 1.0 << 2.0 << 1.0;
        QTest::newRow("below") << -1.0 << 1.0 << -3.0 << -1.0;
        QTest::newRow("inside") << -1.0 << 1.0 << 0.5 << 0.5;
        QTest::newRow("on bound") << -1.0 << 1.0 << 1.0 << 1.0;
        QTest::newRow("+inf") << -1.0 << 1.0 << kInf << 1.0;
        QTest::newRow("-inf") << -1.0 << 1.0 << -kInf << -1.0;
        QTest::newRow("NaN passes") << -1.0 << 1.0 << kNaN << kNaN;
        // With min 1 and max -1, the value 0 is below min and above max at once; min wins.
        QTest::newRow("inverted bounds give min") << 1.0 << -1.0 << 0.0 << 1.0;
    }

    void clamp()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, value);
        QFETCH(double, expected);
        QVERIFY(sameValue(::clamp(min, max, value), expected));
    }

    // Round trips show that each pair of conversions undo each other. The relative tolerance of
    // QCOMPARE allows for rounding, except in the zero row, which must return exactly 0.
    void units_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("right angle") << 90.0;
        QTest::newRow("negative") << -123.456;
        QTest::newRow("large") << 1e6;
    }

    void units()
    {
        QFETCH(double, value);
        QCOMPARE(::radians_to_degrees(::degrees_to_radians(value)), value);
        QCOMPARE(::meters_to_feet(::feet_to_meters(value)), value);
    }

    void unitConstants()
    {
        // Round trips would pass with any pair of reciprocal factors, so these known values pin
        // the factors themselves.
        QCOMPARE(::degrees_to_radians(180.0), M_PI);
        QCOMPARE(::degrees_to_radians(1.0), 0.017453292519943295);
        QCOMPARE(::radians_to_degrees(M_PI), 180.0);
        QCOMPARE(::feet_to_meters(1.0), 0.3048);
        QCOMPARE(::meters_to_feet(0.3048), 1.0);
        QCOMPARE(::feet_to_meters(10.0), 3.048);
    }
};

NORVEX_APPLESS_TEST_MAIN(tst_Angles)
#include "tst_angles.moc"
