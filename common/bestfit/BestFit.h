#pragma once

#include "zelvorin_common_export.h"

#include <QList>
#include <QPointF>

namespace Zelvorin::Common {

struct bestfit_line_s
{
    double sxy; // sum of (x - mean x)(y - mean y)
    double sxx; // sum of (x - mean x)^2
    double slope;
    double intercept;
};

struct bestfit_ellipse_s
{
    double semiAxisX; // along the rotated x axis
    double semiAxisY; // along the rotated y axis
    double angle;     // tilt in radians, 0 when no rotation was needed
    double x0;        // centre, in the frame rotated by angle
    double y0;
};

extern "C" {

// Least-squares y = slope * x + intercept. Returns 0, or -1 with a zero record when the points
// do not fix a line (fewer than two, all at one x, or not finite).
ZELVORIN_COMMON_EXPORT int bestfit_line(QList<QPointF>& points, bestfit_line_s& result);

// Least-squares ellipse. Returns 0, or -1 with a zero record when fewer than five distinct points
// are given, they lie on a line, or the fitted conic is not a real ellipse.
ZELVORIN_COMMON_EXPORT int bestfit_ellipse(QList<QPointF>& points, bestfit_ellipse_s& result);

} // extern "C"

} // namespace Zelvorin::Common
