#pragma once

#include "common.pb.h"

#include <QWidget>

namespace Zelvorin {

// Where the joystick stands: cross-hairs, the dead zone as a circle, the stick as a red dot.
class JoystickWidget : public QWidget
{
    Q_OBJECT

public:
    explicit JoystickWidget(QWidget* parent = nullptr);

    double deadzoneValue() const { return deadzone; }
    double positionValue(Axis axis) const;
    // In widget coordinates about the centre; none when the dead zone cannot be drawn.
    int deadzoneRadius() const;
    QPoint dotCentre() const;
    int radius() const;

public slots:
    void setDeadzone(double deadzone);
    void updatePosition(Zelvorin::Axis axis, double position);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double deadzone = 0.0;
    double position[2] = {0.0, 0.0};
};

} // namespace Zelvorin
