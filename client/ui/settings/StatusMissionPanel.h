#pragma once

#include "ui/settings/SettingsPanel.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace Zelvorin {

class SwitchButton;

// The controller's UDP status output: on or off, message type, destination address and port,
// rate (chosen among the rates the controller supports, read again on every show) and byte order.
class StatusMissionPanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    explicit StatusMissionPanel(AppData& data, QWidget* parent = nullptr);

protected:
    void load() override;

private:
    SwitchButton* enable;
    QComboBox* type;
    QLineEdit* address;
    QSpinBox* port;
    QComboBox* rate;
    SwitchButton* endian;
};

} // namespace Zelvorin
