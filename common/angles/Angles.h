#pragma once

#include "zelvorin_common_export.h"

// Angles in degrees. Limit pairs may come in either order; they always mean the range from the
// smaller to the larger value. The wrapping functions give a non-finite result for a non-finite
// angle.

#ifdef __cplusplus
extern "C" {
#endif

// angle moved by whole turns toward [min, max)
ZELVORIN_COMMON_EXPORT double wrapTo(double angle, double min, double max);
// angle moved into [reference - 180, reference + 180)
ZELVORIN_COMMON_EXPORT double referenceTo(double angle, double reference);
// a - b with b moved into [a - 180, a + 180)
ZELVORIN_COMMON_EXPORT double angleDiff(double a, double b);
// signed shortest difference a - b, in [-180, 180]
ZELVORIN_COMMON_EXPORT double angleDelta(double a, double b);
// x folded into [-90, 90]
ZELVORIN_COMMON_EXPORT double normalizeElevation(double x);
// angle moved into the 360-degree window centred on the limits' range
ZELVORIN_COMMON_EXPORT double wrapToLimits(double angle, double limit1, double limit2);
ZELVORIN_COMMON_EXPORT int isInLimits(double angle, double limit1, double limit2);
ZELVORIN_COMMON_EXPORT double closestLimit(double angle, double limit1, double limit2);
ZELVORIN_COMMON_EXPORT double clampToLimits(double angle, double limit1, double limit2);
// bounds first, value last
ZELVORIN_COMMON_EXPORT double clamp(double min, double max, double value);
ZELVORIN_COMMON_EXPORT double degrees_to_radians(double degrees);
ZELVORIN_COMMON_EXPORT double radians_to_degrees(double radians);
ZELVORIN_COMMON_EXPORT double feet_to_meters(double feet);
ZELVORIN_COMMON_EXPORT double meters_to_feet(double meters);

#ifdef __cplusplus
}
#endif
