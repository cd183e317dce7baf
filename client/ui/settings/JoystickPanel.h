#pragma once

#include "app/Joystick.h"
#include "ui/settings/PreferenceRowsPanel.h"

class QComboBox;
class QTimer;

namespace Zelvorin {

// Client preferences: which joystick drives the antenna and how its deflection becomes a
// velocity. The device list follows the attached devices while the page is shown; Apply makes
// the input manager reopen the joystick.
class JoystickPanel : public PreferenceRowsPanel
{
    Q_OBJECT

public:
    static constexpr int RefreshMs = 100;

    JoystickPanel(AppData& data, QWidget* parent = nullptr);

protected:
    void loadMore() override;

private:
    void refreshJoysticks(bool force);
    void updateControls();

    QList<JoystickInfo> joysticks;
    QTimer* refreshTimer;
    SwitchButton* enable;
    QComboBox* device;
    SwitchButton* inverted[2];
    QDoubleSpinBox* maxVelocity[2];
    SwitchButton* filterEnabled[2];
    QDoubleSpinBox* filterBandwidth[2];
    QDoubleSpinBox* deadzone;
};

} // namespace Zelvorin
