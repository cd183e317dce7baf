/*
 * Suspends hand input for as long as the object lives: the constructor saves both axis modes and
 * sets them to none, and the destructor restores them. A subclass builds its layout around
 * closeRow and then calls showDevices, after which the input manager's signals keep the notice
 * current.
 */
#include "ui/dialogs/InputTestDialog.h"

#include "app/AppData.h"
#include "ui/widgets/FormBuilder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace Zelvorin {

InputTestDialog::InputTestDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , savedModes{data.inputManager.input(Az), data.inputManager.input(El)}
{
    // The old modes were saved in the initialiser list, before these calls replace them.
    data.inputManager.setInput(Az, AIM_InputNone);
    data.inputManager.setInput(El, AIM_InputNone);
    closeButton = primaryButton(tr("Close"), "closeButton");
    deviceNotice = new QLabel;
    deviceNotice->setObjectName(QStringLiteral("deviceNotice"));
    deviceNotice->setTextFormat(Qt::PlainText);
    // Only connected here, not called: missingDevices() is pure virtual and the subclass that
    // answers it is not built yet.
    connect(&data.inputManager, &InputManager::hasJoystickChanged, this, &InputTestDialog::showDevices);
    connect(&data.inputManager, &InputManager::hasHandWheelsChanged, this, &InputTestDialog::showDevices);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(this, &QDialog::accepted, this, &QObject::deleteLater);
    connect(this, &QDialog::rejected, this, &QObject::deleteLater);
}

QHBoxLayout* InputTestDialog::closeRow()
{
    QHBoxLayout* row = buttonRow({closeButton});
    row->insertWidget(0, deviceNotice);
    return row;
}

void InputTestDialog::showDevices()
{
    const QString missing = missingDevices();
    deviceNotice->setText(missing);
    deviceNotice->setVisible(!missing.isEmpty());
}

InputTestDialog::~InputTestDialog()
{
    data.inputManager.setInput(Az, savedModes[Az]);
    data.inputManager.setInput(El, savedModes[El]);
}

} // namespace Zelvorin
