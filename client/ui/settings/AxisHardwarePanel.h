#pragma once

#include "ui/settings/SettingsPanel.h"

#include "common.pb.h"
#include "motion.pb.h"

class QDoubleSpinBox;

namespace Zelvorin {

class SwitchButton;

// One axis's system limits: the motion maxima and the system soft position limits with their
// enable. Factory users only; the position limits and the enable follow the controller's events.
class AxisHardwarePanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    AxisHardwarePanel(AppData& data, int axis, QWidget* parent = nullptr);

public slots:
    void onSystemLimitsEnableChanged(Zelvorin::Axis axis, bool enable);
    void onLimitChanged(Zelvorin::Axis axis, Zelvorin::Norvex::Motion::LimitType type, double value);

private:
    int axis;
    SwitchButton* limitsEnable;
    QDoubleSpinBox* lowerLimit;
    QDoubleSpinBox* upperLimit;
};

} // namespace Zelvorin
