#pragma once

#include "ui/dialogs/InputTestDialog.h"

namespace Zelvorin {

class JoystickWidget;

// Shows where the joystick stands, with the dead zone of the preferences.
class JoystickTestDialog : public InputTestDialog
{
    Q_OBJECT

public:
    JoystickTestDialog(AppData& data, QWidget* parent);

protected:
    QString missingDevices() const override;

private:
    JoystickWidget* joystickWidget;
};

} // namespace Zelvorin
