/*
 * Tests the sun position calculation from its Julian day and series helpers up to azimuth and
 * elevation. A tracker gets date, time and place through its setters, and az() and el() give
 * results only after calculate(). The tracker keeps the sun of the last instant between calls, so
 * several tests compare a reused tracker with a fresh one given the same inputs. Probe makes the
 * helpers callable without a tracker object.
 */
#include "sun/SunTracker.h"

#include <QTest>

#include <climits>
#include <cmath>

using Zelvorin::Common::SunTracker;

namespace {

// Opens the helpers to the tests.
class Probe : public SunTracker
{
public:
    using SunTracker::earthValues;
    using SunTracker::geocentricLongitude;
    using SunTracker::julianDay;
    using SunTracker::limitAngle;
    using SunTracker::periodicTermSummation;
};

// Local clock time. The timezone is in hours east of Greenwich and is subtracted to reach
// universal time: 12:30:30 at -7 is 19:30:30.
struct Instant
{
    int year, month, day, hour, minute;
    double second, timezone;
};

// Degrees, with north and east positive.
struct Place
{
    double latitude, longitude, altitude;
};

// Sets the inputs but does not calculate, so the caller decides when that happens;
// zeroBeforeFirstCalculation depends on this.
SunTracker trackerAt(const Instant& t, const Place& p)
{
    SunTracker tracker;
    tracker.setDate(t.year, t.month, t.day);
    tracker.setTime(t.hour, t.minute, t.second, t.timezone);
    tracker.setLocation(p.latitude, p.longitude, p.altitude);
    return tracker;
}

// Distance between two bearings the short way round. For 359.5 and 0.5 the plain difference is
// 359, which remainder turns into -1, giving 1.
double bearingError(double a, double b)
{
    return std::fabs(std::remainder(a - b, 360.0));
}

} // namespace

// Lets the structs serve as column types in the test data. The macro specialises a Qt template, so
// it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Instant)
Q_DECLARE_METATYPE(Place)

class TestSunTracker : public QObject
{
    Q_OBJECT

private slots:
    void julianDay_data();
    void julianDay();
    void position_data();
    void position();
    void zeroBeforeFirstCalculation();
    void firstCalculationAtJ2000();
    void cacheFollowsInputs();
    void limitAngle_data();
    void limitAngle();
    void seriesHelpers();
    void oddInputsDoNotCrash_data();
    void oddInputsDoNotCrash();
};

void TestSunTracker::julianDay_data()
{
    QTest::addColumn<Instant>("instant");
    QTest::addColumn<double>("jd");
    // Julian days begin at noon, so midnight ends in .5. 19:30:30 universal time is 0.812847 of a
    // day, and 2452929.5 plus that is the value here.
    QTest::newRow("Golden, 2003") << Instant{2003, 10, 17, 12, 30, 30, -7} << 2452930.312847;
    QTest::newRow("J2000") << Instant{2000, 1, 1, 12, 0, 0, 0} << 2451545.0;
    // The usual formula counts January and February as months 13 and 14 of the year before, so
    // both get a row.
    QTest::newRow("January") << Instant{1987, 1, 27, 0, 0, 0, 0} << 2446822.5;
    QTest::newRow("February of a leap year") << Instant{1988, 2, 29, 0, 0, 0, 0} << 2447220.5;
    QTest::newRow("June") << Instant{1988, 6, 19, 12, 0, 0, 0} << 2447332.0;
    QTest::newRow("1900") << Instant{1900, 1, 1, 0, 0, 0, 0} << 2415020.5;
    QTest::newRow("1600") << Instant{1600, 12, 31, 0, 0, 0, 0} << 2305812.5;
    QTest::newRow("first Gregorian day") << Instant{1582, 10, 15, 0, 0, 0, 0} << 2299160.5;
    // 4 October 1582 was followed directly by 15 October, so these two rows must differ by exactly
    // one day although the dates are eleven apart.
    QTest::newRow("last Julian day") << Instant{1582, 10, 4, 0, 0, 0, 0} << 2299159.5;
    QTest::newRow("Julian calendar") << Instant{837, 4, 10, 7, 12, 0, 0} << 2026871.8;
    QTest::newRow("before year 0") << Instant{-1000, 7, 12, 12, 0, 0, 0} << 1356001.0;
    // 13:30 at 1.5 hours east is noon universal time, the same instant as the J2000 row. A
    // timezone applied with the wrong sign would be three hours off.
    QTest::newRow("east of Greenwich") << Instant{2000, 1, 1, 13, 30, 0, 1.5} << 2451545.0;
}

void TestSunTracker::julianDay()
{
    QFETCH(Instant, instant);
    QFETCH(double, jd);
    const double result = Probe::julianDay(instant.year, instant.month, instant.day, instant.hour, instant.minute,
                                           instant.second, instant.timezone);
    // A millionth of a day is just under a tenth of a second, and leaves room for the six decimals
    // given in the first row.
    QVERIFY2(std::fabs(result - jd) < 1e-6, QByteArray::number(result, 'f', 7));
}

void TestSunTracker::position_data()
{
    QTest::addColumn<Instant>("instant");
    QTest::addColumn<Place>("place");
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<double>("elevation");
    QTest::addColumn<double>("tolerance");
    // clang-format off
    QTest::newRow("Golden, Colorado") << Instant{2003, 10, 17, 12, 30, 30, -7}
                                      << Place{39.742476, -105.1786, 1830.14} << 194.3406 << 39.8714 << 1e-4;
    // Rough checks from the sun's declination near the solstices and noon at Greenwich.
    QTest::newRow("June solstice, Greenwich noon") << Instant{2021, 6, 21, 12, 0, 0, 0} << Place{51.4769, 0, 0}
                                                   << 180.0 << 90 - 51.4769 + 23.44 << 1.0;
    // Noon elevation is 90 minus latitude plus declination, here 90 - 51.4769 - 23.44 = 15.08.
    // Clock noon is not exactly solar noon, hence the tolerance of a degree.
    QTest::newRow("December solstice, Greenwich noon") << Instant{2021, 12, 21, 12, 0, 0, 0}
                                                       << Place{51.4769, 0, 0} << 180.0 << 90 - 51.4769 - 23.44
                                                       << 1.0;
    // South of the tropics the noon sun stands in the north, so the azimuth may come out just
    // above 0 or just below 360; bearingError treats both as close.
    QTest::newRow("June solstice, southern noon") << Instant{2021, 6, 21, 12, 0, 0, 0} << Place{-33.9, 0, 0}
                                                  << 0.0 << 90 - 33.9 - 23.44 << 1.0;
    QTest::newRow("equinox, midnight") << Instant{2021, 3, 20, 0, 0, 0, 0} << Place{0, 0, 0} << 0.0 << -90.0
                                       << 2.0;
    // clang-format on
}

void TestSunTracker::position()
{
    QFETCH(Instant, instant);
    QFETCH(Place, place);
    QFETCH(double, azimuth);
    QFETCH(double, elevation);
    QFETCH(double, tolerance);
    SunTracker tracker = trackerAt(instant, place);
    tracker.calculate();
    QVERIFY2(std::fabs(tracker.el() - elevation) <= tolerance, QByteArray::number(tracker.el(), 'f', 6));
    // With the sun almost straight below, its bearing means nothing and tiny changes swing it
    // widely. The equinox row expects -90, so its azimuth is held only to the range below.
    if (elevation > -89)
        QVERIFY2(bearingError(tracker.az(), azimuth) <= tolerance, QByteArray::number(tracker.az(), 'f', 6));
    QVERIFY(tracker.az() >= 0 && tracker.az() < 360);

    // The same inputs again give the same answer.
    const double az = tracker.az();
    const double el = tracker.el();
    tracker.calculate();
    QCOMPARE(tracker.az(), az);
    QCOMPARE(tracker.el(), el);
}

// The inputs are set but calculate() is not called, so both results must still be their initial
// zeros.
void TestSunTracker::zeroBeforeFirstCalculation()
{
    const SunTracker tracker = trackerAt({2003, 10, 17, 12, 30, 30, -7}, {39.742476, -105.1786, 1830.14});
    QCOMPARE(tracker.az(), 0.0);
    QCOMPARE(tracker.el(), 0.0);
}

void TestSunTracker::firstCalculationAtJ2000()
{
    // The instant whose millennium is 0, a fresh tracker's stored value.
    const Instant j2000{2000, 1, 1, 12, 0, 0, 0};
    const Place greenwich{51.4769, 0, 0};
    SunTracker fresh = trackerAt(j2000, greenwich);
    fresh.calculate();

    // Calculating another instant first means J2000 differs from what this tracker has stored and
    // has to be worked out. If the fresh tracker took its initial 0 for a cached J2000, the two
    // would disagree.
    SunTracker used = trackerAt({2003, 10, 17, 12, 30, 30, -7}, greenwich);
    used.calculate();
    used.setDate(j2000.year, j2000.month, j2000.day);
    used.setTime(j2000.hour, j2000.minute, j2000.second, j2000.timezone);
    used.calculate();

    QCOMPARE(fresh.az(), used.az());
    QCOMPARE(fresh.el(), used.el());
    // Declination about -23 degrees: a low noon sun in the south.
    QVERIFY2(std::fabs(fresh.el() - (90 - 51.4769 - 23.0)) < 1.0, QByteArray::number(fresh.el()));
    QVERIFY2(bearingError(fresh.az(), 180) < 2.0, QByteArray::number(fresh.az()));
}

// Changes one input at a time on a tracker that has already calculated. Each result must equal
// that of a tracker built directly with the new inputs, so nothing from the earlier place or
// instant may remain.
void TestSunTracker::cacheFollowsInputs()
{
    const Instant first{2003, 10, 17, 12, 30, 30, -7};
    const Instant later{2003, 10, 17, 15, 0, 0, -7};
    const Place golden{39.742476, -105.1786, 1830.14};
    const Place sydney{-33.8688, 151.2093, 58};

    // A new place at the cached instant.
    SunTracker moved = trackerAt(first, golden);
    moved.calculate();
    moved.setLocation(sydney.latitude, sydney.longitude, sydney.altitude);
    moved.calculate();
    SunTracker direct = trackerAt(first, sydney);
    direct.calculate();
    QCOMPARE(moved.az(), direct.az());
    QCOMPARE(moved.el(), direct.el());

    // A new instant at the same place replaces the cached sun.
    moved.setLocation(golden.latitude, golden.longitude, golden.altitude);
    // The time alone is enough, since both instants share the same date and timezone.
    moved.setTime(later.hour, later.minute, later.second, later.timezone);
    moved.calculate();
    SunTracker laterDirect = trackerAt(later, golden);
    laterDirect.calculate();
    QCOMPARE(moved.az(), laterDirect.az());
    QCOMPARE(moved.el(), laterDirect.el());

    // Copies carry the cache along.
    SunTracker copy = moved;
    // Nothing changed since the copy was made, so calculating again must reproduce the original's
    // azimuth.
    copy.calculate();
    QCOMPARE(copy.az(), moved.az());
}

void TestSunTracker::limitAngle_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("expected");
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("full turn") << 360.0 << 0.0;
    QTest::newRow("two turns and 5") << 725.0 << 5.0;
    QTest::newRow("negative") << -10.0 << 350.0;
    QTest::newRow("negative turns") << -720.0 << 0.0;
    // Adding 360 to so small a negative number rounds to exactly 360.0 in a double, which is
    // outside the range. The result has to be folded back to 0.
    QTest::newRow("a hair below zero") << -1e-20 << 0.0;
}

void TestSunTracker::limitAngle()
{
    QFETCH(double, angle);
    QFETCH(double, expected);
    const double result = Probe::limitAngle(angle);
    QVERIFY2(std::fabs(result - expected) < 1e-9, QByteArray::number(result, 'g', 17));
    // The upper bound is exclusive, so each direction has one value only: 360 must be returned as
    // 0.
    QVERIFY(result >= 0 && result < 360);
}

void TestSunTracker::seriesHelpers()
{
    double values[] = {1e8, 2e8, 3e8};
    // The values are coefficients of a polynomial in the last argument, scaled by 1e8: 1 + 2*2 +
    // 3*4 = 17.
    QCOMPARE(Probe::earthValues(values, 3, 2.0), 1.0 + 2 * 2 + 3 * 4);
    QCOMPARE(Probe::earthValues(values, 1, 2.0), 1.0);
    const double terms[][3] = {{2, 0, 0}, {3, M_PI, 1}};
    // Each term a, b, c adds a * cos(b + c * x). At x = 0 the second gives 3 * cos(pi) = -3, so
    // the sum is -1.
    QCOMPARE(Probe::periodicTermSummation(terms, 2, 0.0), 2.0 - 3.0);
    // Here the second term is 3 * cos(3 * pi / 2), which is zero only up to rounding, hence a
    // tolerance.
    QVERIFY(std::fabs(Probe::periodicTermSummation(terms, 2, M_PI / 2) - 2.0) < 1e-12);
    // The helper turns the longitude by half a circle and wraps it: 359 + 180 = 539, less 360 is
    // 179.
    QCOMPARE(Probe::geocentricLongitude(170), 350.0);
    QCOMPARE(Probe::geocentricLongitude(180), 0.0);
    QCOMPARE(Probe::geocentricLongitude(359), 179.0);
}

void TestSunTracker::oddInputsDoNotCrash_data()
{
    QTest::addColumn<Instant>("instant");
    QTest::addColumn<Place>("place");
    QTest::addColumn<bool>("nan");
    // clang-format off
    QTest::newRow("largest year and month") << Instant{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0}
                                            << Place{0, 0, 0} << false;
    // At the limits of int, a step such as year - 1 or month - 1 would overflow if done in int.
    // These rows ask only for a result within range, not for a particular position.
    QTest::newRow("smallest year and month") << Instant{INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, 0, 0}
                                             << Place{0, 0, 0} << false;
    QTest::newRow("NaN second") << Instant{2003, 10, 17, 12, 30, std::nan(""), 0} << Place{0, 0, 0} << true;
    // Sine and cosine of infinity are NaN, so an infinite input is expected to end as NaN too.
    QTest::newRow("infinite timezone") << Instant{2003, 10, 17, 12, 30, 0, INFINITY} << Place{0, 0, 0} << true;
    QTest::newRow("NaN latitude") << Instant{2003, 10, 17, 12, 30, 0, 0} << Place{std::nan(""), 0, 0} << true;
    // clang-format on
}

void TestSunTracker::oddInputsDoNotCrash()
{
    QFETCH(Instant, instant);
    QFETCH(Place, place);
    QFETCH(bool, nan);
    SunTracker tracker = trackerAt(instant, place);
    tracker.calculate();
    if (nan) {
        // One NaN result is enough, as a bad input need not reach both angles.
        QVERIFY(std::isnan(tracker.az()) || std::isnan(tracker.el()));
    } else {
        // Comparisons with NaN are false, so these range checks also fail if a finite input
        // produces NaN.
        QVERIFY(tracker.az() >= 0 && tracker.az() < 360);
        QVERIFY(tracker.el() >= -90 && tracker.el() <= 90);
    }
}

NORVEX_APPLESS_TEST_MAIN(TestSunTracker)
#include "tst_suntracker.moc"
