#pragma once

#include "zelvorin_common_export.h"

// Conversions between WGS-84 geodetic positions, Earth-centred Earth-fixed coordinates and local
// frames. Angles in degrees; azimuth from north toward east, elevation up from the horizontal.
// In two-argument conversions the point comes first and the reference second.

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nav_gps_s
{
    double latitude;
    double longitude;
    double altitude; // metres above the ellipsoid
} nav_gps_s;

typedef struct nav_ecef_s
{
    double x;
    double y;
    double z;
} nav_ecef_s;

typedef struct nav_enu_s
{
    double east;
    double north;
    double up;
} nav_enu_s;

typedef struct nav_ned_s
{
    double north;
    double east;
    double down;
} nav_ned_s;

typedef struct nav_rae_s
{
    double range;
    double azimuth;
    double elevation;
} nav_rae_s;

ZELVORIN_COMMON_EXPORT nav_ecef_s nav_gps_to_ecef(nav_gps_s position);
ZELVORIN_COMMON_EXPORT nav_gps_s nav_ecef_to_gps(nav_ecef_s position);
ZELVORIN_COMMON_EXPORT nav_enu_s nav_ecef_to_enu(nav_ecef_s vector, nav_gps_s reference);
ZELVORIN_COMMON_EXPORT nav_ned_s nav_ecef_to_ned(nav_ecef_s vector, nav_gps_s reference);
ZELVORIN_COMMON_EXPORT nav_enu_s nav_gps_to_enu(nav_gps_s point, nav_gps_s reference);
ZELVORIN_COMMON_EXPORT nav_ned_s nav_gps_to_ned(nav_gps_s point, nav_gps_s reference);
// Range is the distance between the two positions; coincident positions give (0, 0, 0).
ZELVORIN_COMMON_EXPORT nav_rae_s nav_gps_to_rae(nav_gps_s target, nav_gps_s reference);
ZELVORIN_COMMON_EXPORT nav_rae_s nav_ecef_to_rae(nav_ecef_s target, nav_gps_s reference);
ZELVORIN_COMMON_EXPORT nav_ned_s nav_enu_to_ned(nav_enu_s vector);
ZELVORIN_COMMON_EXPORT nav_enu_s nav_ned_to_enu(nav_ned_s vector);
// These two take a unit vector and report range 1.
ZELVORIN_COMMON_EXPORT nav_rae_s nav_enu_to_rae(nav_enu_s vector);
ZELVORIN_COMMON_EXPORT nav_rae_s nav_ned_to_rae(nav_ned_s vector);
ZELVORIN_COMMON_EXPORT nav_enu_s nav_rae_to_enu(nav_rae_s direction);
ZELVORIN_COMMON_EXPORT nav_ned_s nav_rae_to_ned(nav_rae_s direction);

#ifdef __cplusplus
}
#endif
