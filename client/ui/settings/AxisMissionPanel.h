#pragma once

#include "ui/settings/SettingsPanel.h"

class QDoubleSpinBox;

namespace Zelvorin {

class SwitchButton;

// One axis's mission settings: the offset, the user's soft limits and the motion profile, whose
// bounds are the system limits the controller holds.
class AxisMissionPanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    AxisMissionPanel(AppData& data, int axis, QWidget* parent = nullptr);

protected:
    void load() override;

private:
    int axis;
    QDoubleSpinBox* offset;
    SwitchButton* softLimitsEnable;
    QDoubleSpinBox* softMinimum;
    QDoubleSpinBox* softMaximum;
    QDoubleSpinBox* velocity;
    QDoubleSpinBox* acceleration;
    QDoubleSpinBox* deceleration;
};

} // namespace Zelvorin
