/*
 * Builds a tapered pointer as a path around the origin, then turns and moves it to the pivot.
 * Setters raise a rebuild flag when a value differs, and outline() clears it after refreshing the
 * cached shape that draw() fills. boundingRect() reads that same cache, so it lags behind the
 * setters until outline() has run.
 */
#include "ui/widgets/DialNeedle.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace Zelvorin {

namespace {

// NaN never equals itself, so a NaN always counts as a change.
bool same(double a, double b)
{
    return a == b;
}

} // namespace

DialNeedle::DialNeedle(QObject* parent)
    : QObject(parent)
{
}

void DialNeedle::draw(QPainter& painter)
{
    if (!visible)
        return;
    const QPainterPath& path = outline();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(needleColor);
    painter.drawPath(path);
    painter.restore();
}

const QPainterPath& DialNeedle::outline()
{
    if (rebuild) {
        shape = shapeFrom(0.0);
        rebuild = false;
    }
    return shape;
}

QPainterPath DialNeedle::outline(double from) const
{
    // Computed anew at each call; the cached shape and the rebuild flag stay as they were.
    return shapeFrom(from);
}

QPainterPath DialNeedle::shapeFrom(double from) const
{
    const double l = length;
    const double tip = 0.9 * l;
    // The sides taper from 0.03 of the length either side at the pivot to 1 at the tip.
    const double start = std::clamp(from, 0.0, tip);
    // For a length of 100 the tip is at 90: the half width is 3 at the pivot and 3 - 2 * 45 / 90 =
    // 2 when starting at 45.
    const double half = tip > 0.0 ? 0.03 * l + (1.0 - 0.03 * l) * start / tip : 0.03 * l;
    QPainterPath path;
    path.moveTo(-half, start);
    path.lineTo(half, start);
    path.lineTo(1.0, tip);
    path.lineTo(-1.0, tip);
    path.closeSubpath();
    // Drawn pointing down, so half a turn more points it at the value.
    const double turn = needleAngle + offset + 180.0;
    // The path is rotated about the origin first and translated afterwards, though the calls read
    // the other way round. With angle and offset 0 it points up; a non-finite turn skips the
    // rotation and leaves it pointing down.
    QTransform transform;
    transform.translate(centerX, centerY);
    if (std::isfinite(turn))
        transform.rotate(turn);
    return transform.map(path);
}

void DialNeedle::setName(QString name)
{
    if (name == needleName)
        return;
    needleName = name;
    rebuild = true;
}

void DialNeedle::setColor(QColor color)
{
    if (color == needleColor)
        return;
    // Colour does not enter the geometry, but needsRebuild() reports this change too.
    needleColor = color;
    rebuild = true;
}

void DialNeedle::setCenter(double x, double y)
{
    if (same(x, centerX) && same(y, centerY))
        return;
    centerX = x;
    centerY = y;
    rebuild = true;
}

void DialNeedle::setLength(double value)
{
    if (same(value, length))
        return;
    length = value;
    rebuild = true;
}

void DialNeedle::setOffset(double value)
{
    if (same(value, offset))
        return;
    offset = value;
    rebuild = true;
}

void DialNeedle::setAngle(double angle)
{
    if (same(angle, needleAngle))
        return;
    needleAngle = angle;
    rebuild = true;
}

void DialNeedle::setVisible(bool value)
{
    if (value == visible)
        return;
    visible = value;
    rebuild = true;
}

} // namespace Zelvorin
