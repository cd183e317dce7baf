/*
 * Feeds raw joystick positions and the dead zone setting straight into a JoystickWidget by signal,
 * and tells the base class which device is missing.
 */
#include "ui/dialogs/JoystickTestDialog.h"

#include "app/AppData.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/JoystickWidget.h"

#include <QVBoxLayout>

namespace Zelvorin {

JoystickTestDialog::JoystickTestDialog(AppData& data, QWidget* parent)
    : InputTestDialog(data, parent)
{
    setWindowTitle(tr("Joystick Test"));
    joystickWidget = new JoystickWidget(this);
    joystickWidget->setObjectName(QStringLiteral("joystickWidget"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(joystickWidget, 1);
    layout->addLayout(closeRow());

    // Set once by hand, because the signal connected next reports only later changes.
    joystickWidget->setDeadzone(data.settings.joystickDeadzone());
    connect(&data.settings, &AppSettings::onJoystickDeadzoneChanged, joystickWidget, &JoystickWidget::setDeadzone);
    connect(&data.inputManager, &InputManager::joystickRawChanged, joystickWidget, &JoystickWidget::updatePosition);
    // Has to follow closeRow(): showing the notice label before a layout has given it a parent
    // would open it as a window.
    showDevices();
}

QString JoystickTestDialog::missingDevices() const
{
    if (!data.settings.joystickEnabled())
        return tr("The joystick is switched off in the preferences.");
    if (!data.inputManager.hasJoystick())
        return tr("No joystick is connected.");
    return QString();
}

} // namespace Zelvorin
