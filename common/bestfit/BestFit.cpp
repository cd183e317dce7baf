#include "bestfit/BestFit.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace Zelvorin::Common {

namespace {

constexpr double kTiltThreshold = 0.001;
// Relative size below which the points' spread across their main direction counts as none.
constexpr double kCollinearTolerance = 1e-12;
// Smallest pivot, relative to the largest, below which the normal equations count as singular.
constexpr double kSingularTolerance = 1e-12;
// Ratio of the conic's squared-axis weights below which it counts as a parabola: an axis ratio of 10^6.
constexpr double kFlatness = 1e-12;

QPointF meanOf(const QList<QPointF>& points)
{
    QPointF sum;
    for (const QPointF& p : points)
        sum += p;
    return sum / double(points.size());
}

int distinctCount(const QList<QPointF>& points)
{
    std::set<std::pair<double, double>> distinct;
    for (const QPointF& p : points)
        distinct.emplace(p.x(), p.y());
    return int(distinct.size());
}

bool collinear(const QList<QPointF>& points, const QPointF& mean)
{
    double sxx = 0;
    double syy = 0;
    double sxy = 0;
    for (const QPointF& p : points) {
        const QPointF d = p - mean;
        sxx += d.x() * d.x();
        syy += d.y() * d.y();
        sxy += d.x() * d.y();
    }
    return !(sxx * syy - sxy * sxy > kCollinearTolerance * sxx * syy);
}

bool allFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Coefficients (a, b, c, d, e) of a dx^2 + b dx dy + c dy^2 + d dx + e dy = 1 about the mean, or
// false when the system is singular. The offsets are scaled to unit spread for the solve, which
// keeps the system's conditioning a property of the points' shape rather than of their units.
bool fitConic(const QList<QPointF>& points, const QPointF& mean, Eigen::VectorXd& conic)
{
    Eigen::MatrixXd offsets(points.size(), 2);
    for (int i = 0; i < points.size(); ++i)
        offsets.row(i) << points.at(i).x() - mean.x(), points.at(i).y() - mean.y();
    const Eigen::Array2d scale = (offsets.colwise().squaredNorm().array() / double(points.size())).sqrt();
    const Eigen::ArrayXd dx = offsets.col(0).array() / scale(0);
    const Eigen::ArrayXd dy = offsets.col(1).array() / scale(1);

    Eigen::MatrixXd design(points.size(), 5);
    design << dx * dx, dx * dy, dy * dy, dx, dy;
    const Eigen::VectorXd sums = design.colwise().sum().transpose();
    const Eigen::PartialPivLU<Eigen::MatrixXd> lu(design.transpose() * design);
    // Partial pivoting goes on past a zero pivot, so a singular system shows only on the diagonal.
    const Eigen::VectorXd pivots = lu.matrixLU().diagonal().cwiseAbs();
    if (!(pivots.minCoeff() > kSingularTolerance * pivots.maxCoeff()))
        return false;
    const Eigen::VectorXd scaled = lu.solve(sums);
    conic.resize(5);
    conic << scaled(0) / (scale(0) * scale(0)), scaled(1) / (scale(0) * scale(1)), scaled(2) / (scale(1) * scale(1)),
        scaled(3) / scale(0), scaled(4) / scale(1);
    return true;
}

} // namespace

int bestfit_line(QList<QPointF>& points, bestfit_line_s& result)
{
    result = {};
    if (points.size() < 2)
        return -1;
    const QPointF mean = meanOf(points);
    const auto [minX, maxX] = std::minmax_element(points.cbegin(), points.cend(),
                                                  [](const QPointF& l, const QPointF& r) { return l.x() < r.x(); });
    if (!(minX->x() < maxX->x()))
        return -1; // vertical, or not comparable
    bestfit_line_s fit{};
    for (const QPointF& p : std::as_const(points)) {
        fit.sxy += (p.x() - mean.x()) * (p.y() - mean.y());
        fit.sxx += (p.x() - mean.x()) * (p.x() - mean.x());
    }
    fit.slope = fit.sxy / fit.sxx;
    fit.intercept = mean.y() - fit.slope * mean.x();
    if (!allFinite({fit.sxy, fit.sxx, fit.slope, fit.intercept}))
        return -1;
    result = fit;
    return 0;
}

int bestfit_ellipse(QList<QPointF>& points, bestfit_ellipse_s& result)
{
    result = {};
    // The system is singular below five distinct points and for points on a line, and LU does not say so.
    if (distinctCount(points) < 5)
        return -1;
    QPointF mean = meanOf(points);
    if (collinear(points, mean))
        return -1;

    Eigen::VectorXd p;
    if (!fitConic(points, mean, p))
        return -1;
    double a = p(0), b = p(1), c = p(2), d = p(3), e = p(4);
    if (!allFinite({a, b, c, d, e}))
        return -1;

    double angle = 0;
    if (std::min(std::fabs(b / a), std::fabs(b / c)) > kTiltThreshold) {
        angle = std::atan(b / (c - a)) * 0.5;
        const double cs = std::cos(angle);
        const double sn = std::sin(angle);
        const double a2 = a * cs * cs - b * cs * sn + c * sn * sn;
        const double c2 = a * sn * sn + b * cs * sn + c * cs * cs;
        const double d2 = d * cs - e * sn;
        const double e2 = d * sn + e * cs;
        a = a2;
        b = 0;
        c = c2;
        d = d2;
        e = e2;
        mean = QPointF(mean.x() * cs - mean.y() * sn, mean.x() * sn + mean.y() * cs);
    }
    // Rounding leaves a parabola's missing term a hair off zero, on either side.
    if (!(a * c > 0) || std::min(std::fabs(a), std::fabs(c)) < kFlatness * std::max(std::fabs(a), std::fabs(c)))
        return -1; // parabola or hyperbola

    // a (x + d/2a)^2 + c (y + e/2c)^2 = F; both signs of a and c give the same axes through F/a and F/c.
    const double f = 1 + d * d / (4 * a) + e * e / (4 * c);
    const bestfit_ellipse_s fit{std::sqrt(f / a), std::sqrt(f / c), angle, mean.x() - d * 0.5 / a,
                                mean.y() - e * 0.5 / c};
    if (!(f / a > 0) || !allFinite({fit.semiAxisX, fit.semiAxisY, fit.x0, fit.y0}))
        return -1; // no real points
    result = fit;
    return 0;
}

} // namespace Zelvorin::Common
