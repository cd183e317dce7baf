#pragma once

#include "ui/settings/SettingsPanel.h"

class QDoubleSpinBox;
class QSpinBox;

namespace Zelvorin {

class SwitchButton;

// The controller's tracking loop: dynamic bandwidth, estimate smoothing, matched filter, SCM
// high-pass filter and loop rate.
class TrackPanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    explicit TrackPanel(AppData& data, QWidget* parent = nullptr);

protected:
    void load() override;

private:
    QDoubleSpinBox* gain;
    QDoubleSpinBox* threshold;
    QDoubleSpinBox* curveGain;
    QDoubleSpinBox* expoMix;
    QDoubleSpinBox* expoGain;
    QDoubleSpinBox* minimum;
    QDoubleSpinBox* maximum;
    QSpinBox* smoothing;
    QSpinBox* filterLength;
    SwitchButton* highPass;
    QSpinBox* loopRate;
};

} // namespace Zelvorin
