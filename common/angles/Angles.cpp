#include "angles/Angles.h"

#include <cmath>
#include <utility>

namespace {

constexpr double kTurn = 360.0;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;
constexpr double kFeetToMeters = 0.3048;

// Smallest angle + k turns that is at least lower.
double raiseTo(double angle, double lower)
{
    // fmod is exact, so huge angles keep their place within the turn.
    const double base = std::fmod(angle, kTurn);
    double moved = base + std::ceil((lower - base) / kTurn) * kTurn;
    // The division may round across a whole number: one step mends it.
    if (moved < lower)
        moved += kTurn;
    else if (moved - kTurn >= lower)
        moved -= kTurn;
    return moved;
}

// Largest angle - k turns that is below upper.
double lowerBelow(double angle, double upper)
{
    const double base = std::fmod(angle, kTurn);
    double moved = base + (std::ceil((upper - base) / kTurn) - 1.0) * kTurn;
    if (moved >= upper)
        moved -= kTurn;
    else if (moved + kTurn < upper)
        moved += kTurn;
    return moved;
}

// Whole turns toward [lower, upper): up to at least lower, or down to below upper. Computed
// rather than stepped, so huge values take no time; infinities give NaN (fmod has no value).
double moveByTurns(double angle, double lower, double upper)
{
    if (angle < lower)
        return raiseTo(angle, lower);
    if (angle >= upper)
        return lowerBelow(angle, upper);
    return angle;
}

std::pair<double, double> ordered(double limit1, double limit2)
{
    return limit1 <= limit2 ? std::pair{limit1, limit2} : std::pair{limit2, limit1};
}

bool withinLimits(double angle, double lo, double hi)
{
    const double wrapped = wrapToLimits(angle, lo, hi);
    return lo <= wrapped && wrapped <= hi;
}

} // namespace

extern "C" {

double wrapTo(double angle, double min, double max)
{
    return moveByTurns(angle, min, max);
}

double referenceTo(double angle, double reference)
{
    return moveByTurns(angle, reference - 180.0, reference + 180.0);
}

double angleDiff(double a, double b)
{
    return a - moveByTurns(b, a - 180.0, a + 180.0);
}

double angleDelta(double a, double b)
{
    if (a == b)
        return 0.0;
    const double ra = a * kDegreesToRadians;
    const double rb = b * kDegreesToRadians;
    const double sa = std::sin(ra);
    const double ca = std::cos(ra);
    const double sb = std::sin(rb);
    const double cb = std::cos(rb);
    // Nearly equal angles can round the cosine past 1, where acos has no value.
    double cosine = sa * sb + ca * cb;
    if (cosine > 1.0)
        cosine = 1.0;
    else if (cosine < -1.0)
        cosine = -1.0;
    const double unsignedDelta = std::acos(cosine) * 180.0 / kPi;
    const double sine = sa * cb - ca * sb;
    const double sign = sine > 0.0 ? 1.0 : (sine < 0.0 ? -1.0 : 0.0);
    return unsignedDelta * sign;
}

double normalizeElevation(double x)
{
    const double wrapped = moveByTurns(x, -90.0, 270.0);
    return wrapped > 90.0 ? 180.0 - wrapped : wrapped;
}

double wrapToLimits(double angle, double limit1, double limit2)
{
    const auto [lo, hi] = ordered(limit1, limit2);
    const double span = std::fabs(hi - lo);
    if (!(span < kTurn))
        return angle;
    const double outside = (kTurn - (hi - lo)) * 0.5;
    return moveByTurns(angle, lo - outside, hi + outside);
}

int isInLimits(double angle, double limit1, double limit2)
{
    const auto [lo, hi] = ordered(limit1, limit2);
    return withinLimits(angle, lo, hi) ? 1 : 0;
}

double closestLimit(double angle, double limit1, double limit2)
{
    const auto [lo, hi] = ordered(limit1, limit2);
    const double wrapped = wrapToLimits(angle, lo, hi);
    return std::fabs(hi - wrapped) > std::fabs(wrapped - lo) ? lo : hi;
}

double clampToLimits(double angle, double limit1, double limit2)
{
    const auto [lo, hi] = ordered(limit1, limit2);
    if (std::fabs(hi - lo) >= kTurn)
        return clamp(lo, hi, angle);
    if (withinLimits(angle, lo, hi))
        return angle;
    return closestLimit(angle, lo, hi);
}

double clamp(double min, double max, double value)
{
    if (min > value)
        return min;
    if (value > max)
        return max;
    return value;
}

double degrees_to_radians(double degrees)
{
    return degrees * kDegreesToRadians;
}

double radians_to_degrees(double radians)
{
    return radians / kDegreesToRadians;
}

double feet_to_meters(double feet)
{
    return feet * kFeetToMeters;
}

double meters_to_feet(double meters)
{
    return meters / kFeetToMeters;
}

} // extern "C"
