#include "ui/widgets/DialNeedle.h"

#include <QPainter>
#include <QTransform>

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
    if (rebuild) {
        const double l = length;
        QPainterPath outline;
        outline.moveTo(-0.03 * l, 0.0);
        outline.lineTo(0.03 * l, 0.0);
        outline.lineTo(1.0, 0.9 * l);
        outline.lineTo(-1.0, 0.9 * l);
        outline.closeSubpath();
        // Drawn pointing down, so half a turn more points it at the value.
        const double turn = needleAngle + offset + 180.0;
        QTransform transform;
        transform.translate(centerX, centerY);
        if (std::isfinite(turn))
            transform.rotate(turn);
        shape = transform.map(outline);
        rebuild = false;
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(needleColor);
    painter.drawPath(shape);
    painter.restore();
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
