/*
 * Scales an unwrapped angle onto a horizontal bar and paints it with red end zones, a triangular
 * marker and a line at zero degrees. The setters only store values; markerOffset() and draw() turn
 * them into pixels afresh at each call. hasSpan() guards each division by the range, so equal or
 * non-finite limits leave the plain bar.
 */
#include "ui/widgets/DialCableWrap.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace Zelvorin {

namespace {

const QColor Outline(255, 255, 255, 64);

// Pixel offsets from controller limits; anything off the bar is drawn at its end.
int pixels(double value, int limit)
{
    // Casting NaN or an out-of-range double to int is undefined, so non-finite values become 0 and
    // the clamp comes before the cast.
    if (!std::isfinite(value))
        return 0;
    return int(std::clamp(value, 0.0, double(limit)));
}

} // namespace

DialCableWrap::DialCableWrap(QObject* parent)
    : QObject(parent)
{
}

bool DialCableWrap::hasSpan() const
{
    const double span = maxHw - minHw;
    return std::isfinite(span) && span > 0.0;
}

double DialCableWrap::markerOffset() const
{
    if (!hasSpan())
        return 0.0;
    const double w = bar.width();
    // For limits of -495 and 495, a bar 102 wide and position 0, this gives 495 / 990 * 100 = 50.
    // NaN would pass both range tests unnoticed, so it is tested by itself and lands at 1.
    double c = (markerPosition - minHw) / (maxHw - minHw) * (w - 2.0);
    if (std::isnan(c) || c < 1.0)
        c = 1.0;
    if (c > w - 2.0)
        c = w - 2.0;
    return c;
}

void DialCableWrap::draw(QPainter& painter)
{
    draw(painter, markerOffset());
}

void DialCableWrap::draw(QPainter& painter, double offset)
{
    if (!visible)
        return;
    const int w = bar.width();
    const int h = bar.height();
    const int left = bar.left();
    const int top = bar.top();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Outline, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::black);
    painter.drawRect(bar);

    // Equal or broken limits (both reads failed) leave nothing to scale: the bar alone.
    if (hasSpan()) {
        const double span = maxHw - minHw;
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 0, 0));
        if (limits) {
            // The zone is what remains after cutting from the right: with -495 to 495, a soft
            // limit of -420 and a width of 99, 91 pixels go and 7 stay red.
            if (minSw > minHw)
                painter.drawRect(bar.adjusted(1, 1, -pixels((maxHw - minSw) / span * w, w), 0));
            if (maxHw > maxSw)
                painter.drawRect(bar.adjusted(pixels((maxSw - minHw) / span * w, w), 1, 0, 0));
        }

        const double c = offset;
        const double b = int(h * 0.5);
        const QPolygonF marker{QPointF(left + c - b, top + 1), QPointF(left + c + b, top + 1),
                               QPointF(left + c, top + h)};
        painter.setBrush(QColor(255, 140, 0));
        painter.drawPolygon(marker);

        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Outline, 1));
        const int zero = left + pixels(-minHw / span * (w - 3), w);
        painter.drawLine(zero, top + 1, zero, top + h - 1);
    }
    painter.restore();
}

void DialCableWrap::setVisible(bool value)
{
    visible = value;
}

void DialCableWrap::setRect(QRect& rect)
{
    bar = rect;
}

void DialCableWrap::setPosition(double value)
{
    markerPosition = value;
}

void DialCableWrap::setHasLimits(bool enable)
{
    limits = enable;
    // Enabling keeps the range already stored; only disabling replaces it, and without the 1.1
    // stretch.
    if (!enable) {
        minHw = -720.0;
        maxHw = 720.0;
    }
}

void DialCableWrap::setMinSwLimit(double angle)
{
    minSw = angle;
}

void DialCableWrap::setMaxSwLimit(double angle)
{
    maxSw = angle;
}

void DialCableWrap::setMinHwLimit(double angle)
{
    // An angle of -450 is stored as -495, and minHwLimit() returns that widened value.
    minHw = angle * 1.1;
}

void DialCableWrap::setMaxHwLimit(double angle)
{
    maxHw = angle * 1.1;
}

} // namespace Zelvorin
