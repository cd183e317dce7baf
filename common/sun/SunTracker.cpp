/*
 * Computes the sun's azimuth and elevation in degrees for a date, time and place. The setters just
 * store input; calculate() does the work, and az() and el() return its latest results. It turns
 * the time into a Julian day, finds the sun as seen from the Earth's centre, then moves that to
 * the observer through hour angle and parallax. The Earth-centred part is reused while the instant
 * is unchanged, so changing the location alone costs little.
 */
#include "sun/SunTracker.h"

#include "angles/Angles.h"
#include "sun/EarthPeriodicTerms.h"

#include <cmath>
#include <iterator>

namespace Zelvorin::Common {

namespace {

constexpr double kJ2000 = 2451545.0;
constexpr double kEarthRadius = 6378140.0;
constexpr double kPolarRatio = 0.99664719; // b / a of the Earth

double sinDeg(double degrees)
{
    return std::sin(degrees_to_radians(degrees));
}

double cosDeg(double degrees)
{
    return std::cos(degrees_to_radians(degrees));
}

double tanDeg(double degrees)
{
    return std::tan(degrees_to_radians(degrees));
}

} // namespace

SunTracker::SunTracker() = default;

void SunTracker::setDate(int year, int month, int day)
{
    m_year = year;
    m_month = month;
    m_day = day;
}

// The timezone is in hours ahead of UTC: 14:00 with 2 is the same instant as 12:00 with 0.
void SunTracker::setTime(int hour, int minute, double second, double timezone)
{
    m_hour = hour;
    m_minute = minute;
    m_second = second;
    m_timezone = timezone;
}

// Degrees with north and east positive; altitude in metres, to match kEarthRadius.
void SunTracker::setLocation(double latitude, double longitude, double altitude)
{
    m_latitude = latitude;
    m_longitude = longitude;
    m_altitude = altitude;
}

void SunTracker::calculate()
{
    m_julianDay = julianDay(m_year, m_month, m_day, m_hour, m_minute, m_second, m_timezone);
    m_julianCentury = julianCentury(m_julianDay);
    const double jme = julianMillennium(m_julianCentury);
    m_siderealTime = gmst(m_julianDay, m_julianCentury);

    // An exact compare is enough: the same inputs give the same jme, and a different jme forces a
    // new calculation. The flag covers the first call.
    if (!m_geocentricValid || jme != m_julianMillennium) {
        m_julianMillennium = jme;
        calculateGeocentric();
    }

    // Uses the right ascension from the step above, so it cannot move ahead of it.
    m_hourAngle = limitAngle(m_longitude + m_siderealTime - m_rightAscension);
    rightAscensionParallaxAndTopocentricDec(m_latitude, m_altitude, m_parallax, m_hourAngle, m_declination,
                                            &m_parallaxInRightAscension, &m_topocentricDeclination);
    m_topocentricRightAscension = m_rightAscension + m_parallaxInRightAscension;
    m_topocentricHourAngle = m_hourAngle - m_parallaxInRightAscension;
    m_elevation = topocentricElevation(m_latitude, m_topocentricDeclination, m_topocentricHourAngle);
    m_azimuth = topocentricAzimuth(m_topocentricHourAngle, m_latitude, m_topocentricDeclination);
}

double SunTracker::az() const
{
    return m_azimuth;
}

double SunTracker::el() const
{
    return m_elevation;
}

// The sun as seen from the Earth's centre; depends on the instant only.
void SunTracker::calculateGeocentric()
{
    const double jme = m_julianMillennium;
    m_heliocentricLongitude = heliocentricLongitude(jme);
    m_heliocentricLatitude = heliocentricLatitude(jme);
    m_radiusVector = radiusVector(jme);
    m_geocentricLongitude = geocentricLongitude(m_heliocentricLongitude);
    m_geocentricLatitude = geocentricLatitude(m_heliocentricLatitude);
    // Arcseconds divided by 3600 for degrees: at a radius of 1 this is about -0.0057.
    m_aberration = -20.4898 / (m_radiusVector * 3600);
    m_obliquity = eclipticMeanObliquity(jme) / 3600;
    m_apparentLongitude = m_geocentricLongitude + m_aberration;
    m_rightAscension = geocentricRightAscension(m_apparentLongitude, m_obliquity, m_geocentricLatitude);
    m_declination = geocentricDeclination(m_geocentricLatitude, m_obliquity, m_apparentLongitude);
    m_parallax = 8.794 / (m_radiusVector * 3600);
    m_geocentricValid = true;
}

// Worked in doubles so that no date, however odd, overflows an int.
double SunTracker::julianDay(int year, int month, int day, int hour, int minute, double second, double timezone)
{
    double y = year;
    double m = month;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // last.
    if (month < 3) {
        y -= 1;
        m += 12;
    }
    const double dayFraction = day + ((second / 60 + minute) / 60 + (hour - timezone)) / 24;
    // Noon UTC on 1 January 2000 has y = 1999, m = 13 and dayFraction = 1.5: 2452653 + 428 + 1.5 -
    // 1524.5 = 2451558. The Gregorian correction below, 4 - 19 + 2 = -13, then gives 2451545,
    // which is kJ2000.
    double jd = std::trunc(365.25 * (y + 4716)) + std::trunc(30.6001 * (m + 1)) + dayFraction - 1524.5;
    if (jd > 2299160)
        jd += std::trunc(y / 400) - std::trunc(y / 100) + 2;
    return jd;
}

double SunTracker::julianCentury(double jd)
{
    return (jd - kJ2000) / 36525;
}

double SunTracker::julianMillennium(double jc)
{
    return jc / 10;
}

// Horner's rule from the highest power down, giving values[0] + values[1] * jme and so on; the
// division undoes the tables' scale of 1e8.
double SunTracker::earthValues(double values[], int count, double jme)
{
    double sum = 0;
    for (int i = count - 1; i >= 0; --i)
        sum = sum * jme + values[i];
    return sum / 1e8;
}

double SunTracker::periodicTermSummation(const double terms[][3], int count, double jme)
{
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += terms[i][0] * std::cos(terms[i][1] + terms[i][2] * jme);
    return sum;
}

double SunTracker::seriesValue(const EarthPeriodicTerms::Series series[], int count, double jme)
{
    // Sized for the longest of the three series, so count must not exceed 6.
    double sums[EarthPeriodicTerms::kLongitudeSeries];
    for (int i = 0; i < count; ++i)
        sums[i] = periodicTermSummation(series[i].terms, series[i].count, jme);
    return earthValues(sums, count, jme);
}

double SunTracker::heliocentricLongitude(double jme)
{
    using namespace EarthPeriodicTerms;
    return limitAngle(radians_to_degrees(seriesValue(kLongitude, kLongitudeSeries, jme)));
}

double SunTracker::heliocentricLatitude(double jme)
{
    using namespace EarthPeriodicTerms;
    return radians_to_degrees(seriesValue(kLatitude, kLatitudeSeries, jme));
}

double SunTracker::radiusVector(double jme)
{
    using namespace EarthPeriodicTerms;
    return seriesValue(kRadius, kRadiusSeries, jme);
}

// Seen from the Earth, the sun lies opposite to the Earth seen from the sun: 270 gives 450, then
// 90. One subtraction is enough because l is already below 360.
double SunTracker::geocentricLongitude(double l)
{
    const double theta = l + 180;
    return theta >= 360 ? theta - 360 : theta;
}

double SunTracker::geocentricLatitude(double b)
{
    return -b;
}

// At u = 0 the result is 84381.448 arcseconds, about 23.44 degrees once the caller divides by
// 3600.
double SunTracker::eclipticMeanObliquity(double jme)
{
    // Arcseconds, in powers of U = JME / 10, evaluated by Horner's rule.
    static const double kTerms[] = {84381.448, -4680.93, -1.55, 1999.25, -51.38, -249.67,
                                    -39.05,    7.12,     27.87, 5.79,    2.45};
    const double u = jme / 10;
    double obliquity = 0;
    for (auto term = std::rbegin(kTerms); term != std::rend(kTerms); ++term)
        obliquity = obliquity * u + *term;
    return obliquity;
}

// The Earth turns slightly more than 360 degrees a day against the stars; at kJ2000 the result is
// 280.46061837.
double SunTracker::gmst(double jd, double jc)
{
    return limitAngle((jd - kJ2000) * 360.98564736629 + 280.46061837 + jc * jc * (0.000387933 - jc / 3.871e7));
}

double SunTracker::geocentricRightAscension(double lambda, double epsilon, double beta)
{
    return limitAngle(radians_to_degrees(
        std::atan2(sinDeg(lambda) * cosDeg(epsilon) - tanDeg(beta) * sinDeg(epsilon), cosDeg(lambda))));
}

// With beta 0 and lambda 90 this gives epsilon, the sun's highest declination, at the June
// solstice.
double SunTracker::geocentricDeclination(double beta, double epsilon, double lambda)
{
    return radians_to_degrees(
        std::asin(sinDeg(beta) * cosDeg(epsilon) + cosDeg(beta) * sinDeg(epsilon) * sinDeg(lambda)));
}

void SunTracker::rightAscensionParallaxAndTopocentricDec(double latitude, double altitude, double xi, double h,
                                                         double delta, double* deltaAlpha, double* deltaPrime)
{
    // u is in radians, hence std::cos and std::sin below instead of the degree helpers. x and y
    // are the observer's distances from the Earth's axis and equatorial plane in Earth radii; at
    // sea level on the equator they are 1 and 0.
    const double u = std::atan(kPolarRatio * tanDeg(latitude));
    const double x = std::cos(u) + altitude * cosDeg(latitude) / kEarthRadius;
    const double y = kPolarRatio * std::sin(u) + altitude * sinDeg(latitude) / kEarthRadius;
    const double sinXi = sinDeg(xi);
    const double denominator = cosDeg(delta) - x * sinXi * cosDeg(h);
    const double alpha = std::atan2(-x * sinXi * sinDeg(h), denominator);
    *deltaAlpha = radians_to_degrees(alpha);
    *deltaPrime = radians_to_degrees(std::atan2((sinDeg(delta) - y * sinXi) * std::cos(alpha), denominator));
}

// Negative when the sun is below the horizon; refraction is not included.
double SunTracker::topocentricElevation(double latitude, double deltaPrime, double hPrime)
{
    return radians_to_degrees(
        std::asin(sinDeg(latitude) * sinDeg(deltaPrime) + cosDeg(latitude) * cosDeg(deltaPrime) * cosDeg(hPrime)));
}

// atan2 measures from south, positive to the west, and adding 180 counts clockwise from north. At
// latitude 50 and declination 0, hour angle 0 gives 180, due south, and hour angle 90 gives 270,
// due west.
double SunTracker::topocentricAzimuth(double hPrime, double latitude, double deltaPrime)
{
    return limitAngle(radians_to_degrees(std::atan2(sinDeg(hPrime), cosDeg(hPrime) * sinDeg(latitude)
                                                                        - tanDeg(deltaPrime) * cosDeg(latitude)))
                      + 180);
}

// Wraps into 0 up to but not including 360: -90 is -0.25 turns, and taking off its floor of -1
// leaves 0.75, so 270.
double SunTracker::limitAngle(double degrees)
{
    const double turns = degrees / 360;
    double limited = (turns - std::floor(turns)) * 360;
    if (limited < 0)
        limited += 360;
    // A hair below zero rounds up to a whole turn.
    return limited >= 360 ? 0.0 : limited;
}

} // namespace Zelvorin::Common
