/*
 * Converts positions and vectors between geodetic coordinates, earth-centred axes, local
 * east-north-up or north-east-down axes, and range, azimuth and elevation. Angles cross the
 * interface in degrees and become radians inside. Local results are built in east-north-up form:
 * geodetic points go to earth-centred axes, are subtracted and then rotated into the reference's
 * frame, and the north-east-down versions reorder that result. The functions keep no state.
 */
#include "nav/Navigation.h"

#include "angles/Angles.h"

#include <cmath>

namespace {

// WGS-84
constexpr double kSemiMajor = 6378137.0;
constexpr double kSemiMinor = 6356752.31424518;
// This constant and the three below follow from the two axes: 1 - b^2 / a^2, its complement, its
// product with a, and (a^2 / b^2 - 1) * b. Change them together.
constexpr double kEccentricitySquared = 0.00669437999014;
constexpr double kOneMinusEccentricitySquared = 0.99330562000986;
constexpr double kEccentricitySquaredTimesA = 42697.672707171565;
constexpr double kSecondEccentricitySquaredTimesB = 42841.311513336244;

// Grows from the semi-major axis at the equator to a^2 / b, about 6399594 m, at the poles.
double primeVerticalRadius(double sinLatitude)
{
    return kSemiMajor / std::sqrt(1 - kEccentricitySquared * sinLatitude * sinLatitude);
}

// Direction of a local east-north-up vector; a zero vector has no direction and reads (0, 0, 0).
nav_rae_s directionOf(double east, double north, double up)
{
    const double range = std::sqrt(east * east + north * north + up * up);
    if (range == 0)
        return {0, 0, 0};
    const double elevation = wrapTo(radians_to_degrees(std::asin(up / range)), -90, 270);
    // East comes first, so the angle runs clockwise from north: due east gives 90, and due west
    // gives -90, which wraps to 270.
    const double azimuth = wrapTo(radians_to_degrees(std::atan2(east / range, north / range)), 0, 360);
    return {range, azimuth, elevation};
}

} // namespace

nav_ecef_s nav_gps_to_ecef(nav_gps_s position)
{
    const double phi = degrees_to_radians(position.latitude);
    const double lambda = degrees_to_radians(position.longitude);
    const double s = std::sin(phi);
    const double n = primeVerticalRadius(s);
    // Distance from the polar axis, which the longitude then splits into x and y.
    const double horizontal = std::cos(phi) * (position.altitude + n);
    return {std::cos(lambda) * horizontal, std::sin(lambda) * horizontal,
            (n * kOneMinusEccentricitySquared + position.altitude) * s};
}

nav_gps_s nav_ecef_to_gps(nav_ecef_s position)
{
    const double p = std::sqrt(position.x * position.x + position.y * position.y);
    if (p == 0) {
        // On the polar axis the one-step formula divides by cos(90 degrees) and flips the pole.
        return {position.z < 0 ? -90.0 : 90.0, 0.0, std::fabs(position.z) - kSemiMinor};
    }
    // Parametric latitude as the starting angle, which gives the geodetic latitude in one step
    // without iterating.
    const double theta = std::atan(position.z * kSemiMajor / (p * kSemiMinor));
    const double sinTheta = std::sin(theta);
    const double cosTheta = std::cos(theta);
    const double longitude = std::atan2(position.y, position.x);
    const double latitude = std::atan((position.z + kSecondEccentricitySquaredTimesB * sinTheta * sinTheta * sinTheta)
                                      / (p - kEccentricitySquaredTimesA * cosTheta * cosTheta * cosTheta));
    const double altitude = p / std::cos(latitude) - primeVerticalRadius(std::sin(latitude));
    return {radians_to_degrees(latitude), radians_to_degrees(longitude), altitude};
}

// Only rotates, so v must be a difference or a direction, not a position; the reference's altitude
// plays no part. At latitude 0 and longitude 0, east is y, north is z and up is x.
nav_enu_s nav_ecef_to_enu(nav_ecef_s v, nav_gps_s reference)
{
    const double phi = degrees_to_radians(reference.latitude);
    const double lambda = degrees_to_radians(reference.longitude);
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double sinLambda = std::sin(lambda);
    const double cosLambda = std::cos(lambda);
    return {v.y * cosLambda - v.x * sinLambda, -sinPhi * v.x * cosLambda - v.y * sinPhi * sinLambda + v.z * cosPhi,
            v.x * cosPhi * cosLambda + v.y * cosPhi * sinLambda + v.z * sinPhi};
}

nav_ned_s nav_ecef_to_ned(nav_ecef_s v, nav_gps_s reference)
{
    return nav_enu_to_ned(nav_ecef_to_enu(v, reference));
}

nav_enu_s nav_gps_to_enu(nav_gps_s point, nav_gps_s reference)
{
    const nav_ecef_s a = nav_gps_to_ecef(point);
    const nav_ecef_s b = nav_gps_to_ecef(reference);
    // Subtracting first puts the origin at the reference point.
    return nav_ecef_to_enu({a.x - b.x, a.y - b.y, a.z - b.z}, reference);
}

nav_ned_s nav_gps_to_ned(nav_gps_s point, nav_gps_s reference)
{
    return nav_enu_to_ned(nav_gps_to_enu(point, reference));
}

nav_rae_s nav_gps_to_rae(nav_gps_s target, nav_gps_s reference)
{
    const nav_enu_s d = nav_gps_to_enu(target, reference);
    return directionOf(d.east, d.north, d.up);
}

nav_rae_s nav_ecef_to_rae(nav_ecef_s target, nav_gps_s reference)
{
    return nav_gps_to_rae(nav_ecef_to_gps(target), reference);
}

nav_ned_s nav_enu_to_ned(nav_enu_s v)
{
    // Swapping the first two axes and negating the third is its own inverse, so nav_ned_to_enu
    // does the same.
    return {v.north, v.east, -v.up};
}

nav_enu_s nav_ned_to_enu(nav_ned_s v)
{
    return {v.east, v.north, -v.down};
}

nav_rae_s nav_enu_to_rae(nav_enu_s v)
{
    nav_rae_s direction = directionOf(v.east, v.north, v.up);
    // The vector counts as a direction only and its length is dropped. A zero vector also gets
    // range 1, with both angles 0, which reads as level and due north.
    direction.range = 1.0;
    return direction;
}

nav_rae_s nav_ned_to_rae(nav_ned_s v)
{
    return nav_enu_to_rae(nav_ned_to_enu(v));
}

nav_enu_s nav_rae_to_enu(nav_rae_s r)
{
    const double azimuth = degrees_to_radians(r.azimuth);
    const double elevation = degrees_to_radians(r.elevation);
    // Range 2, azimuth 90 and elevation 30 give east 1.732, north 0 and up 1.
    return {std::cos(elevation) * r.range * std::sin(azimuth), std::cos(azimuth) * (std::cos(elevation) * r.range),
            std::sin(elevation) * r.range};
}

nav_ned_s nav_rae_to_ned(nav_rae_s r)
{
    const nav_enu_s v = nav_rae_to_enu(r);
    return {v.north, v.east, std::sin(degrees_to_radians(r.elevation)) * -r.range};
}
