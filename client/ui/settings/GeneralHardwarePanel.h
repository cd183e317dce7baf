#pragma once

#include "ui/settings/SettingsPanel.h"

namespace Zelvorin {

// The controller's system name, system type and acquisition-aid aperture. Factory users edit all
// three, administrators the name only.
class GeneralHardwarePanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    explicit GeneralHardwarePanel(AppData& data, QWidget* parent = nullptr);
};

} // namespace Zelvorin
