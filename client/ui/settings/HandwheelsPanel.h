#pragma once

#include "ui/settings/PreferenceRowsPanel.h"

namespace Zelvorin {

// Client preferences: the hand wheels; Apply rebuilds them, so "Enable" takes effect at once.
class HandwheelsPanel : public PreferenceRowsPanel
{
    Q_OBJECT

public:
    HandwheelsPanel(AppData& data, QWidget* parent = nullptr);

private:
    SwitchButton* enable;
    SwitchButton* velocityMode;
    QDoubleSpinBox* degreesPerTurn[2];
    QDoubleSpinBox* acceleration[2];
    QDoubleSpinBox* deceleration[2];
    QDoubleSpinBox* velocityPerTurn[2];
    QDoubleSpinBox* maxVelocity[2];
};

} // namespace Zelvorin
