#pragma once

#include "ui/settings/SettingsPanel.h"

namespace Zelvorin {

// One axis's mission settings: the offset, the user's soft limits and the motion profile, whose
// bounds are the system limits the controller holds.
class AxisMissionPanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    AxisMissionPanel(AppData& data, int axis, QWidget* parent = nullptr);
};

} // namespace Zelvorin
