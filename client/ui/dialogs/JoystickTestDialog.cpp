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
    layout->addLayout(buttonRow({closeButton}));

    joystickWidget->setDeadzone(data.settings.joystickDeadzone());
    connect(&data.settings, &AppSettings::onJoystickDeadzoneChanged, joystickWidget, &JoystickWidget::setDeadzone);
    connect(&data.inputManager, &InputManager::joystickRawChanged, joystickWidget, &JoystickWidget::updatePosition);
}

} // namespace Zelvorin
