#pragma once

#include "ui/settings/SettingsPanel.h"

class QDoubleSpinBox;

namespace Zelvorin {

class SwitchButton;

// The antenna site's position: typed by the operator, or followed from the controller's GPS/IMU
// device while the switch is on.
class LocationPanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    explicit LocationPanel(AppData& data, QWidget* parent = nullptr);

public slots:
    void onUseDeviceChanged(bool useDevice);
    void onLocation();

protected:
    void load() override;

private:
    // The model's position into the fields; without a position it counts as not read.
    void showPosition();

    SwitchButton* useDevice;
    QDoubleSpinBox* latitude;
    QDoubleSpinBox* longitude;
    QDoubleSpinBox* altitude;
};

} // namespace Zelvorin
