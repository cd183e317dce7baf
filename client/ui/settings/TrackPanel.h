#pragma once

#include "ui/settings/SettingsPanel.h"

namespace Zelvorin {

// The controller's tracking loop: dynamic bandwidth, estimate smoothing, matched filter, SCM
// high-pass filter and loop rate.
class TrackPanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    explicit TrackPanel(AppData& data, QWidget* parent = nullptr);
};

} // namespace Zelvorin
