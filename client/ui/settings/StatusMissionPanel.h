#pragma once

#include "ui/settings/SettingsPanel.h"

namespace Zelvorin {

// The controller's UDP status output: on or off, message type, destination address and port,
// rate (chosen among the rates the controller supports, read again on every show) and byte order.
class StatusMissionPanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    explicit StatusMissionPanel(AppData& data, QWidget* parent = nullptr);
};

} // namespace Zelvorin
