#pragma once

#include "ui/settings/PreferenceRowsPanel.h"

namespace Zelvorin {

// Client preferences: whether the arrow keys move the antenna, and how fast.
class ArrowKeyPanel : public PreferenceRowsPanel
{
    Q_OBJECT

public:
    ArrowKeyPanel(AppData& data, QWidget* parent = nullptr);

private:
    SwitchButton* enable;
    QDoubleSpinBox* velocity[2];
};

} // namespace Zelvorin
