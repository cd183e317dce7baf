/*
 * Declares a calculator that turns a local date, time and place on earth into the sun's azimuth
 * and elevation. The setters and calculate() return nothing, so inputs, intermediate values and
 * results travel through the members. Set the date, time and location, call calculate(), then read
 * the two angles with az() and el(). The protected static helpers get their input as parameters
 * and need no object, so a subclass can call each one on its own with known values.
 */
#pragma once

#include "zelvorin_common_export.h"

namespace Zelvorin::Common {

namespace EarthPeriodicTerms {
// A declaration is enough because seriesValue() takes the array as a pointer, which keeps the
// tables out of this header.
struct Series;
}

// Topocentric azimuth and true (unrefracted) elevation of the sun for a local date, time and
// observer. Follows the Solar Position Algorithm without its time corrections, nutation and
// refraction. Angles in degrees.
class ZELVORIN_COMMON_EXPORT SunTracker
{
public:
    SunTracker();

    void setDate(int year, int month, int day);
    // timezone: hours added to universal time to get local time
    void setTime(int hour, int minute, double second, double timezone);
    void setLocation(double latitude, double longitude, double altitude);

    void calculate();

    double az() const;
    double el() const;

protected:
    static double julianDay(int year, int month, int day, int hour, int minute, double second, double timezone);
    static double julianCentury(double jd);
    static double julianMillennium(double jc);
    static double earthValues(double values[], int count, double jme);
    // terms arrives as a bare pointer to rows of three, so the number of rows has to travel with
    // it.
    static double periodicTermSummation(const double terms[][3], int count, double jme);
    static double heliocentricLongitude(double jme);
    static double heliocentricLatitude(double jme);
    static double radiusVector(double jme);
    static double geocentricLongitude(double l);
    static double geocentricLatitude(double b);
    // arcseconds
    static double eclipticMeanObliquity(double jme);
    static double gmst(double jd, double jc);
    static double geocentricRightAscension(double lambda, double epsilon, double beta);
    static double geocentricDeclination(double beta, double epsilon, double lambda);
    static void rightAscensionParallaxAndTopocentricDec(double latitude, double altitude, double xi, double h,
                                                        double delta, double* deltaAlpha, double* deltaPrime);
    static double topocentricElevation(double latitude, double deltaPrime, double hPrime);
    static double topocentricAzimuth(double hPrime, double latitude, double deltaPrime);
    // [0, 360)
    static double limitAngle(double degrees);

private:
    static double seriesValue(const EarthPeriodicTerms::Series series[], int count, double jme);
    void calculateGeocentric();

    double m_azimuth = 0;
    double m_elevation = 0;
    // Month 0 and day 0 name no calendar day, so a date has to be set before a result means
    // anything.
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    int m_hour = 0;
    int m_minute = 0;
    double m_second = 0;
    double m_timezone = 0;
    double m_latitude = 0;
    double m_longitude = 0;
    double m_altitude = 0;
    double m_julianDay = 0;
    double m_julianCentury = 0;
    // Counted from noon on 1 January 2000, where it reads 0. Zero is therefore a real moment and
    // cannot stand for "not computed yet"; m_geocentricValid records that instead.
    double m_julianMillennium = 0;
    double m_heliocentricLongitude = 0;
    double m_heliocentricLatitude = 0;
    double m_radiusVector = 0;
    double m_obliquity = 0;
    double m_aberration = 0;
    double m_apparentLongitude = 0;
    double m_siderealTime = 0;
    double m_parallax = 0;
    double m_rightAscension = 0;
    double m_declination = 0;
    double m_geocentricLongitude = 0;
    double m_geocentricLatitude = 0;
    double m_hourAngle = 0;
    double m_topocentricRightAscension = 0;
    double m_topocentricHourAngle = 0;
    double m_parallaxInRightAscension = 0;
    double m_topocentricDeclination = 0;
    // A fresh tracker has no sun position yet, whatever its stored millennium reads.
    bool m_geocentricValid = false;
};

} // namespace Zelvorin::Common
