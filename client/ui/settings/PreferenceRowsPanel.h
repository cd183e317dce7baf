#pragma once

#include "ui/settings/SettingsPanel.h"

#include <functional>

class QDoubleSpinBox;

namespace Zelvorin {

class SwitchButton;

// A preference page whose rows are switches and numbers, each bound to its getter and setter.
class PreferenceRowsPanel : public PreferencePanel
{
    Q_OBJECT

protected:
    using PreferencePanel::PreferencePanel;

    SwitchButton* addSwitch(const QString& caption, const char* name, std::function<bool()> get,
                            std::function<void(bool)> set, const QString& onLabel = tr("Enabled"),
                            const QString& offLabel = tr("Disabled"));
    // A stored NaN shows as the preference's default; anything else is clamped into the range
    // by the spin box, so Apply stores it within the range.
    QDoubleSpinBox* addNumber(const QString& caption, const char* name, double minimum, double maximum, double fallback,
                              std::function<double()> get, std::function<void(double)> set);
};

} // namespace Zelvorin
