#include "ui/widgets/JoystickWidget.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Zelvorin {

namespace {

// A reading as a pixel offset from the centre; out-of-range or NaN readings stay on the square.
int offset(double reading, int r)
{
    if (std::isnan(reading))
        return 0;
    return int(std::clamp(reading, -32768.0, 32767.0) / 32768.0 * r);
}

} // namespace

JoystickWidget::JoystickWidget(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(240, 240);
}

double JoystickWidget::positionValue(Axis axis) const
{
    return axis == Az || axis == El ? position[axis] : 0.0;
}

int JoystickWidget::radius() const
{
    return std::min(width(), height()) / 2;
}

// The dead zone is drawn within the square; a NaN one is not drawn at all (-1).
int JoystickWidget::deadzoneRadius() const
{
    if (std::isnan(deadzone))
        return -1;
    return int(std::clamp(deadzone, 0.0, 100.0) / 100.0 * radius());
}

QPoint JoystickWidget::dotCentre() const
{
    return {offset(position[Az], radius()), offset(position[El], radius())};
}

void JoystickWidget::setDeadzone(double value)
{
    if (value == deadzone)
        return;
    deadzone = value;
    update();
}

void JoystickWidget::updatePosition(Axis axis, double value)
{
    if ((axis != Az && axis != El) || value == position[axis])
        return;
    position[axis] = value;
    update();
}

void JoystickWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int r = radius();
    painter.translate(rect().center());
    painter.fillRect(-r, -r, 2 * r, 2 * r, Qt::black);
    painter.setPen(Qt::white);
    painter.drawLine(0, -r, 0, r);
    painter.drawLine(-r, 0, r, 0);
    const int circle = deadzoneRadius();
    if (circle >= 0) {
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPoint(0, 0), circle, circle);
    }
    painter.setBrush(Qt::red);
    painter.setPen(Qt::red);
    painter.drawEllipse(dotCentre(), 3, 3);
}

} // namespace Zelvorin
