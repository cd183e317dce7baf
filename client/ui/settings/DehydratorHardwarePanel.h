#pragma once

#include "ui/settings/SettingsPanel.h"

class QLineEdit;
class QSpinBox;

namespace Zelvorin {

class SwitchButton;

// The air dehydrator the controller polls over SNMP: whether it is watched, its address, the
// community and the polling interval.
class DehydratorHardwarePanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    explicit DehydratorHardwarePanel(AppData& data, QWidget* parent = nullptr);

    // Where the dehydrator answers unless the controller says otherwise.
    static QString defaultAddress();

protected:
    void load() override;

private:
    SwitchButton* enable;
    QLineEdit* address;
    QLineEdit* community;
    QSpinBox* pollRate;
};

} // namespace Zelvorin
