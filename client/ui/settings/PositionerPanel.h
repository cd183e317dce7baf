#pragma once

#include "ui/settings/SettingsPanel.h"

namespace Zelvorin {

// The positioner's settings on three tabs, each with its own gate, marks and Apply: its network
// address, and per axis its motion parameters and position-loop gains.
class PositionerPanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    explicit PositionerPanel(AppData& data, QWidget* parent = nullptr);
};

} // namespace Zelvorin
