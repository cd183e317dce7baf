#pragma once

#include "ui/settings/SettingsPanel.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

namespace Zelvorin {

// The controller's system name, system type and acquisition-aid aperture. Factory users edit all
// three, administrators the name only.
class GeneralHardwarePanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    explicit GeneralHardwarePanel(AppData& data, QWidget* parent = nullptr);

protected:
    void load() override;

private:
    SettingsForm* general;
    QLineEdit* name;
    QComboBox* type;
    QDoubleSpinBox* aperture;
};

} // namespace Zelvorin
