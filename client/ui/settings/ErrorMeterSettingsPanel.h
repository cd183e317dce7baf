#pragma once

#include "ui/settings/PreferenceRowsPanel.h"

namespace Zelvorin {

// Client preferences: the look of the track error meter.
class ErrorMeterSettingsPanel : public PreferenceRowsPanel
{
    Q_OBJECT

public:
    ErrorMeterSettingsPanel(AppData& data, QWidget* parent = nullptr);

private:
    SwitchButton* show45Axis;
};

} // namespace Zelvorin
