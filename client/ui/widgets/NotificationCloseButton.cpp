/*
 * Paints a half-transparent cross in one settable colour, with a fainter rounded plate behind it
 * while the mouse is over the button. The base class's painting is not called, so no native button
 * frame appears.
 */
#include "ui/widgets/NotificationCloseButton.h"

#include <QPainter>

namespace {

// The colour is a copy because its alpha is replaced: transparency set by the caller of setColor()
// has no effect.
QPen crossPen(QColor color, int alpha, int width)
{
    color.setAlpha(alpha);
    return QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

CloseButton::CloseButton(QWidget* parent)
    : QPushButton(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QColor CloseButton::color() const
{
    return crossColor;
}

void CloseButton::setColor(const QColor& color)
{
    crossColor = color;
    update();
}

QSize CloseButton::sizeHint() const
{
    return QSize(18, 18);
}

void CloseButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        QColor fill = crossColor;
        fill.setAlpha(32);
        painter.setBrush(fill);
        painter.setPen(crossPen(crossColor, 64, 2));
        painter.drawRoundedRect(rect(), 4, 4, Qt::AbsoluteSize);
    }
    painter.setPen(crossPen(crossColor, 128, 3));
    // At the hinted 18 by 18 pixels the cross runs from 6 to 11 both ways.
    const QRect cross = rect().adjusted(6, 6, -6, -6);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.bottomLeft(), cross.topRight());
}
