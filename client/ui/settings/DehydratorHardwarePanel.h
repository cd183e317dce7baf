#pragma once

#include "ui/settings/SettingsPanel.h"

namespace Zelvorin {

// The air dehydrator the controller polls over SNMP: whether it is watched, its address, the
// community and the polling interval.
class DehydratorHardwarePanel : public ServerSettingsPanel
{
    Q_OBJECT

public:
    explicit DehydratorHardwarePanel(AppData& data, QWidget* parent = nullptr);

    // Where the dehydrator answers unless the controller says otherwise.
    static QString defaultAddress();
};

} // namespace Zelvorin
