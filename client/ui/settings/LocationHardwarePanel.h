#pragma once

#include "ui/settings/SettingsPanel.h"

namespace Zelvorin {

// The GPS/IMU device the controller takes its position and heading from: whether it is used,
// which one, where it answers and how it is mounted. Factory users edit all of it,
// administrators the mounting offset only.
class LocationHardwarePanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    explicit LocationHardwarePanel(AppData& data, QWidget* parent = nullptr);
};

} // namespace Zelvorin
