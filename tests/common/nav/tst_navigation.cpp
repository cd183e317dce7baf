/*
 * Checks the conversions between geodetic positions, Earth-centred coordinates, local
 * east-north-up and north-east-down frames, and range-azimuth-elevation. Expected values come from
 * geometry that can be worked out by hand, plus a few reference coordinates. Conversions with more
 * than one route, such as direct and through ECEF, are run both ways and must agree. Angles are in
 * degrees and lengths in metres, and each tolerance is chosen for the quantity it guards.
 */
#include "nav/Navigation.h"

#include <QTest>

#include <cmath>

// Lets QtTest store these structs in data-table columns and hand them back through QFETCH.
// nav_ned_s is not a column type in these tables, so it has no declaration.
Q_DECLARE_METATYPE(nav_gps_s)
Q_DECLARE_METATYPE(nav_ecef_s)
Q_DECLARE_METATYPE(nav_enu_s)
Q_DECLARE_METATYPE(nav_rae_s)

namespace {

// Distance from the Earth's centre to the ellipsoid at the equator; kB is the same distance at the
// poles. Expected values are written in terms of both, so they must match the ellipsoid the
// conversions use.
constexpr double kA = 6378137.0;
constexpr double kB = 6356752.31424518;
constexpr double kDegree = M_PI / 180;

// Smallest difference of two bearings, so 359.9999 and 0 count as close.
double bearingError(double a, double b)
{
    // std::remainder returns a value from -180 to 180, whichever way round the operands are. For
    // -179.999 and 179.999 the difference of -359.998 becomes 0.002, so the date line causes no
    // false error.
    return std::fabs(std::remainder(a - b, 360.0));
}

// The bound is inclusive, so a tolerance of 0 demands equal values. A NaN on either side makes the
// comparison false and the test fails.
bool near(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

QByteArray describe(double a, double b, double c)
{
    // Seventeen significant digits identify a double uniquely. With the default six, an ECEF
    // coordinate in the millions would hide the micrometre differences that make a row fail.
    return QByteArray::number(a, 'g', 17) + ", " + QByteArray::number(b, 'g', 17) + ", "
           + QByteArray::number(c, 'g', 17);
}

} // namespace

// QtTest runs each slot once per row of the _data slot with the same name, so the two must agree
// on column names and types.
class TestNavigation : public QObject
{
    Q_OBJECT

private slots:
    void gpsToEcef_data();
    void gpsToEcef();
    void roundTrip_data();
    void roundTrip();
    void polarAxis_data();
    void polarAxis();
    void localFrames_data();
    void localFrames();
    void gpsToRae_data();
    void gpsToRae();
    void vectorToRae_data();
    void vectorToRae();
    void raeToVector_data();
    void raeToVector();
};

void TestNavigation::gpsToEcef_data()
{
    QTest::addColumn<nav_gps_s>("position");
    QTest::addColumn<nav_ecef_s>("expected");
    QTest::newRow("equator, prime meridian") << nav_gps_s{0, 0, 0} << nav_ecef_s{kA, 0, 0};
    QTest::newRow("equator, 90 E") << nav_gps_s{0, 90, 0} << nav_ecef_s{0, kA, 0};
    // The sine of 180 degrees is not exactly 0 in floating point and leaves y at about 1e-9 m,
    // well inside the 1e-6 tolerance. Height adds to the radius, giving -(kA + 100) for x.
    QTest::newRow("equator, 180, 100 m up") << nav_gps_s{0, 180, 100} << nav_ecef_s{-kA - 100, 0, 0};
    QTest::newRow("north pole") << nav_gps_s{90, 0, 0} << nav_ecef_s{0, 0, kB};
    QTest::newRow("south pole, 50 m up") << nav_gps_s{-90, 0, 50} << nav_ecef_s{0, 0, -kB - 50};
    // At 45 N 45 E the sine and cosine of the longitude are equal, so x and y must match apart
    // from rounding in the last digit.
    QTest::newRow("45 N 45 E") << nav_gps_s{45, 45, 0}
                               << nav_ecef_s{3194419.1450605732, 3194419.145060573, 4487348.408865923};
    QTest::newRow("Golden, Colorado") << nav_gps_s{39.742476, -105.1786, 1830.14}
                                      << nav_ecef_s{-1286219.2350185108, -4741071.25318392, 4057210.56947205};
}

void TestNavigation::gpsToEcef()
{
    QFETCH(nav_gps_s, position);
    QFETCH(nav_ecef_s, expected);
    const nav_ecef_s result = nav_gps_to_ecef(position);
    QVERIFY2(near(result.x, expected.x, 1e-6) && near(result.y, expected.y, 1e-6) && near(result.z, expected.z, 1e-6),
             describe(result.x, result.y, result.z));
}

void TestNavigation::roundTrip_data()
{
    QTest::addColumn<nav_gps_s>("position");
    QTest::newRow("origin") << nav_gps_s{0, 0, 0};
    QTest::newRow("Golden, Colorado") << nav_gps_s{39.742476, -105.1786, 1830.14};
    QTest::newRow("Sydney") << nav_gps_s{-33.9, 151.2, 50};
    QTest::newRow("date line west") << nav_gps_s{10, -179.999, 8848};
    QTest::newRow("below the ellipsoid") << nav_gps_s{-60, -70, -400};
    QTest::newRow("10 km up") << nav_gps_s{45, 0, 10000};
    QTest::newRow("near north pole") << nav_gps_s{89.9999, 10, 0};
    QTest::newRow("near south pole") << nav_gps_s{-89.99, -120, 300};
    // Longitude carries no information at the poles. The rows stay usable because roundTrip scales
    // the longitude error by the cosine of the latitude, which is practically 0 here.
    QTest::newRow("north pole") << nav_gps_s{90, 0, 20};
    QTest::newRow("south pole") << nav_gps_s{-90, 0, 0};
}

void TestNavigation::roundTrip()
{
    QFETCH(nav_gps_s, position);
    const nav_ecef_s ecef = nav_gps_to_ecef(position);
    const nav_gps_s back = nav_ecef_to_gps(ecef);
    // Turns an angular error into metres along the surface. 1e-8 degrees times kDegree times kA is
    // about 0.0011 m, so the 1e-3 limit allows slightly less than that in latitude.
    const double northError = std::fabs(back.latitude - position.latitude) * kDegree * kA;
    const double eastError =
        bearingError(back.longitude, position.longitude) * kDegree * kA * std::cos(position.latitude * kDegree);
    QVERIFY2(northError < 1e-3 && eastError < 1e-3 && near(back.altitude, position.altitude, 1e-3),
             describe(back.latitude, back.longitude, back.altitude));

    // Comparing points in space as well as angles covers the poles, where different longitudes
    // describe the same place and the eastward check lets them through.
    const nav_ecef_s again = nav_gps_to_ecef(back);
    const double distance =
        std::sqrt(std::pow(again.x - ecef.x, 2) + std::pow(again.y - ecef.y, 2) + std::pow(again.z - ecef.z, 2));
    QVERIFY2(distance < 1e-3, QByteArray::number(distance));
}

void TestNavigation::polarAxis_data()
{
    QTest::addColumn<nav_ecef_s>("position");
    QTest::addColumn<nav_gps_s>("expected");
    // On the axis x and y are both 0, so longitude is undefined and the rows fix it at 0. Altitude
    // is the distance along the axis beyond kB: a z of kB + 100 gives 100.
    QTest::newRow("above north pole") << nav_ecef_s{0, 0, kB + 100} << nav_gps_s{90, 0, 100};
    QTest::newRow("south pole") << nav_ecef_s{0, 0, -kB} << nav_gps_s{-90, 0, 0};
    QTest::newRow("under north pole") << nav_ecef_s{0, 0, kB - 5000} << nav_gps_s{90, 0, -5000};
}

void TestNavigation::polarAxis()
{
    QFETCH(nav_ecef_s, position);
    QFETCH(nav_gps_s, expected);
    const nav_gps_s result = nav_ecef_to_gps(position);
    QVERIFY2(near(result.latitude, expected.latitude, 1e-12) && near(result.longitude, expected.longitude, 1e-12)
                 && near(result.altitude, expected.altitude, 1e-6),
             describe(result.latitude, result.longitude, result.altitude));
}

void TestNavigation::localFrames_data()
{
    QTest::addColumn<nav_gps_s>("point");
    QTest::addColumn<nav_gps_s>("reference");
    QTest::addColumn<nav_enu_s>("expected");
    QTest::addColumn<double>("tolerance");
    // Used for both point and reference in the first row. The two convert to identical
    // coordinates, so the difference is exactly 0 and the row can ask for a tolerance of 0.
    const nav_gps_s golden{39.742476, -105.1786, 1830.14};
    // clang-format off
    QTest::newRow("same point") << golden << golden << nav_enu_s{0, 0, 0} << 0.0;
    QTest::newRow("straight up") << nav_gps_s{0, 0, 100} << nav_gps_s{0, 0, 0} << nav_enu_s{0, 0, 100} << 1e-9;
    // The point lies at (0, kA, 0) and the reference at (kA, 0, 0), a difference of (-kA, kA, 0).
    // At the reference east is the y axis and up is the x axis, hence east kA and up -kA.
    QTest::newRow("quarter turn east") << nav_gps_s{0, 90, 0} << nav_gps_s{0, 0, 0} << nav_enu_s{kA, 0, -kA}
                                       << 1e-6;
    // Here the difference is (-kA, 0, kB). North at the reference is the z axis, so north is kB,
    // while up is -kA because the pole lies far below the local horizon plane.
    QTest::newRow("pole from equator") << nav_gps_s{90, 0, 0} << nav_gps_s{0, 0, 0} << nav_enu_s{0, kB, -kA}
                                       << 1e-6;
    QTest::newRow("up at Golden") << nav_gps_s{39.742476, -105.1786, 1930.14} << golden << nav_enu_s{0, 0, 100}
                                  << 1e-6;
    // clang-format on
}

void TestNavigation::localFrames()
{
    QFETCH(nav_gps_s, point);
    QFETCH(nav_gps_s, reference);
    QFETCH(nav_enu_s, expected);
    QFETCH(double, tolerance);
    const nav_enu_s enu = nav_gps_to_enu(point, reference);
    QVERIFY2(near(enu.east, expected.east, tolerance) && near(enu.north, expected.north, tolerance)
                 && near(enu.up, expected.up, tolerance),
             describe(enu.east, enu.north, enu.up));

    const nav_ned_s ned = nav_gps_to_ned(point, reference);
    // QCOMPARE on doubles allows a relative error of about one part in 10^12. For a component that
    // is only rounding noise around 0 that is next to nothing, so both functions must do
    // practically the same arithmetic.
    QCOMPARE(ned.north, enu.north);
    QCOMPARE(ned.east, enu.east);
    QCOMPARE(ned.down, -enu.up);

    // The ECEF rotations give the same frames.
    const nav_ecef_s a = nav_gps_to_ecef(point);
    const nav_ecef_s b = nav_gps_to_ecef(reference);
    // The difference is point minus reference. Reversing it would flip the sign of all three local
    // components.
    const nav_ecef_s d{a.x - b.x, a.y - b.y, a.z - b.z};
    const nav_ned_s rotated = nav_ecef_to_ned(d, reference);
    QCOMPARE(rotated.north, ned.north);
    QCOMPARE(rotated.down, ned.down);
    QCOMPARE(nav_ecef_to_enu(d, reference).east, enu.east);

    // The swap between the two frames is its own inverse.
    const nav_enu_s swapped = nav_ned_to_enu(nav_enu_to_ned(enu));
    QCOMPARE(swapped.east, enu.east);
    QCOMPARE(swapped.north, enu.north);
    QCOMPARE(swapped.up, enu.up);
}

void TestNavigation::gpsToRae_data()
{
    QTest::addColumn<nav_gps_s>("target");
    QTest::addColumn<nav_gps_s>("reference");
    QTest::addColumn<nav_rae_s>("expected");
    QTest::addColumn<double>("rangeTolerance");
    const nav_gps_s golden{39.742476, -105.1786, 1830.14};
    // At this latitude 0.001 degrees spans about 111.0 m to the north but only 85.7 m to the east,
    // because the meridians converge. The rows allow 1 m either way.
    const double step = 0.001;
    // Neighbours about 100 m away sit a hair below the horizon through the Earth's curvature.
    // clang-format off
    QTest::newRow("due north") << nav_gps_s{golden.latitude + step, golden.longitude, golden.altitude} << golden
                               << nav_rae_s{111.0, 0, 0} << 1.0;
    QTest::newRow("due east") << nav_gps_s{golden.latitude, golden.longitude + step, golden.altitude} << golden
                              << nav_rae_s{85.7, 90, 0} << 1.0;
    QTest::newRow("due south") << nav_gps_s{golden.latitude - step, golden.longitude, golden.altitude} << golden
                               << nav_rae_s{111.0, 180, 0} << 1.0;
    QTest::newRow("due west") << nav_gps_s{golden.latitude, golden.longitude - step, golden.altitude} << golden
                              << nav_rae_s{85.7, 270, 0} << 1.0;
    QTest::newRow("straight up") << nav_gps_s{golden.latitude, golden.longitude, golden.altitude + 250} << golden
                                 << nav_rae_s{250, 0, 90} << 1e-6;
    QTest::newRow("straight down") << nav_gps_s{golden.latitude, golden.longitude, golden.altitude - 250}
                                   << golden << nav_rae_s{250, 0, -90} << 1e-6;
    // The one row with range 0. Its elevation is 0, so the azimuth check in gpsToRae still applies
    // and pins the azimuth to 0 as well.
    QTest::newRow("coincident") << golden << golden << nav_rae_s{0, 0, 0} << 0.0;
    // clang-format on
}

void TestNavigation::gpsToRae()
{
    QFETCH(nav_gps_s, target);
    QFETCH(nav_gps_s, reference);
    QFETCH(nav_rae_s, expected);
    QFETCH(double, rangeTolerance);
    const nav_rae_s rae = nav_gps_to_rae(target, reference);
    // Range 0 is where dividing by the range would give NaN, so finiteness is checked before the
    // values.
    QVERIFY2(std::isfinite(rae.range) && std::isfinite(rae.azimuth) && std::isfinite(rae.elevation),
             describe(rae.range, rae.azimuth, rae.elevation));
    // The curvature dip over 111 m is about 0.0005 degrees, which the elevation tolerance of 0.01
    // absorbs.
    QVERIFY2(near(rae.range, expected.range, rangeTolerance) && near(rae.elevation, expected.elevation, 0.01),
             describe(rae.range, rae.azimuth, rae.elevation));
    // Straight up or down has no bearing, so rows with an elevation of 90 or -90 leave the azimuth
    // value open apart from its range.
    if (std::fabs(expected.elevation) < 90)
        QVERIFY2(bearingError(rae.azimuth, expected.azimuth) < 0.01, QByteArray::number(rae.azimuth));
    // The interval excludes 360. A tiny negative angle such as -1e-17 plus 360 rounds to exactly
    // 360, which must come out as 0 instead.
    QVERIFY(rae.azimuth >= 0 && rae.azimuth < 360);

    // The ECEF form reads the same after converting the target (the round trip moves a
    // coincident target by nanometres, which leaves only its range comparable).
    const nav_rae_s viaEcef = nav_ecef_to_rae(nav_gps_to_ecef(target), reference);
    QVERIFY(near(viaEcef.range, rae.range, 1e-3));
    if (rae.range > 1)
        QVERIFY(near(viaEcef.elevation, rae.elevation, 1e-4));
}

void TestNavigation::vectorToRae_data()
{
    QTest::addColumn<nav_enu_s>("vector");
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<double>("elevation");
    // h is the sine and cosine of 45 degrees, so a vector with two components of h has length 1.
    const double h = std::sqrt(0.5);
    QTest::newRow("north") << nav_enu_s{0, 1, 0} << 0.0 << 0.0;
    QTest::newRow("east") << nav_enu_s{1, 0, 0} << 90.0 << 0.0;
    QTest::newRow("south") << nav_enu_s{0, -1, 0} << 180.0 << 0.0;
    QTest::newRow("west") << nav_enu_s{-1, 0, 0} << 270.0 << 0.0;
    QTest::newRow("north-east") << nav_enu_s{h, h, 0} << 45.0 << 0.0;
    QTest::newRow("zenith") << nav_enu_s{0, 0, 1} << 0.0 << 90.0;
    QTest::newRow("nadir") << nav_enu_s{0, 0, -1} << 0.0 << -90.0;
    QTest::newRow("north, 45 up") << nav_enu_s{0, h, h} << 0.0 << 45.0;
    // The length must be divided out before the elevation is taken: the arcsine of the raw up
    // value 5 would be NaN, while the direction of (0, 5, 5) is plainly 45 degrees up.
    QTest::newRow("longer than unit") << nav_enu_s{0, 5, 5} << 0.0 << 45.0;
    QTest::newRow("zero vector") << nav_enu_s{0, 0, 0} << 0.0 << 0.0;
}

void TestNavigation::vectorToRae()
{
    QFETCH(nav_enu_s, vector);
    QFETCH(double, azimuth);
    QFETCH(double, elevation);
    const nav_rae_s fromEnu = nav_enu_to_rae(vector);
    const nav_rae_s fromNed = nav_ned_to_rae(nav_enu_to_ned(vector));
    for (const nav_rae_s& rae : {fromEnu, fromNed}) {
        // These conversions return a direction, not a distance: the range is 1 for (0, 5, 5) and
        // even for the zero vector. Callers that need the length must compute it themselves.
        QCOMPARE(rae.range, 1.0);
        // The azimuth is compared directly and not through bearingError, so a north vector
        // reported as 359.9999999999 fails.
        QVERIFY2(near(rae.azimuth, azimuth, 1e-9) && near(rae.elevation, elevation, 1e-9),
                 describe(rae.range, rae.azimuth, rae.elevation));
    }
}

void TestNavigation::raeToVector_data()
{
    QTest::addColumn<nav_rae_s>("direction");
    QTest::addColumn<nav_enu_s>("expected");
    QTest::newRow("east, level") << nav_rae_s{10, 90, 0} << nav_enu_s{10, 0, 0};
    QTest::newRow("north, level") << nav_rae_s{10, 0, 0} << nav_enu_s{0, 10, 0};
    QTest::newRow("zenith") << nav_rae_s{5, 0, 90} << nav_enu_s{0, 0, 5};
    // Range 2 at 30 degrees up gives 2 sin 30 = 1 for up and 2 cos 30 = sqrt 3 horizontally.
    // Azimuth 180 points that horizontal part south, hence the minus sign.
    QTest::newRow("south, 30 up") << nav_rae_s{2, 180, 30} << nav_enu_s{0, -std::sqrt(3.0), 1};
    QTest::newRow("west, 30 down") << nav_rae_s{4, 270, -30} << nav_enu_s{-2 * std::sqrt(3.0), 0, -2};
}

void TestNavigation::raeToVector()
{
    QFETCH(nav_rae_s, direction);
    QFETCH(nav_enu_s, expected);
    const nav_enu_s enu = nav_rae_to_enu(direction);
    // Unlike the opposite conversion, this one scales by the range. Components that should be 0
    // come out as noise, for example 10 cos 90 at about 6e-16, which a relative comparison against
    // 0 would reject.
    QVERIFY2(near(enu.east, expected.east, 1e-12) && near(enu.north, expected.north, 1e-12)
                 && near(enu.up, expected.up, 1e-12),
             describe(enu.east, enu.north, enu.up));
    const nav_ned_s ned = nav_rae_to_ned(direction);
    QCOMPARE(ned.north, enu.north);
    QCOMPARE(ned.east, enu.east);
    QVERIFY(near(ned.down, -expected.up, 1e-12));

    // Back to a direction through the unit vector.
    const nav_rae_s back =
        nav_enu_to_rae({enu.east / direction.range, enu.north / direction.range, enu.up / direction.range});
    // The range is not compared, since nav_enu_to_rae returns 1 whatever the length. At the zenith
    // the horizontal part is only rounding noise, so the azimuth is skipped there too.
    QVERIFY(near(back.elevation, direction.elevation, 1e-9));
    if (std::fabs(direction.elevation) < 90)
        QVERIFY(bearingError(back.azimuth, direction.azimuth) < 1e-9);
}

NORVEX_APPLESS_TEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
