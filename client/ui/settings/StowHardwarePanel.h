#pragma once

#include "ui/settings/SettingsPanel.h"

#include "common.pb.h"

class QDoubleSpinBox;
class QPushButton;

namespace Zelvorin {

// Where both axes are, shown and raw, and the stow position the controller keeps; factory users
// may make the current raw encoder position the stow position.
class StowHardwarePanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    explicit StowHardwarePanel(AppData& data, QWidget* parent = nullptr);

public slots:
    void onApply();
    void onPositionActualChanged(Zelvorin::Axis axis, double position);
    void onPositionEncoderChanged(Zelvorin::Axis axis, double position);
    void onStowPositionChanged(double az, double el);

protected:
    void load() override;

private:
    QDoubleSpinBox* displayedAzimuth;
    QDoubleSpinBox* displayedElevation;
    QDoubleSpinBox* encoderAzimuth;
    QDoubleSpinBox* encoderElevation;
    QDoubleSpinBox* stowAzimuth;
    QDoubleSpinBox* stowElevation;
    QPushButton* setButton = nullptr;
    // The controller announced a stow position since the load began: newer than what it reads.
    bool stowAnnounced = false;
};

} // namespace Zelvorin
