#include "ui/dialogs/InputTestDialog.h"

#include "app/AppData.h"
#include "ui/widgets/FormBuilder.h"

#include <QPushButton>

namespace Zelvorin {

InputTestDialog::InputTestDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , savedModes{data.inputManager.input(Az), data.inputManager.input(El)}
{
    data.inputManager.setInput(Az, AIM_InputNone);
    data.inputManager.setInput(El, AIM_InputNone);
    closeButton = primaryButton(tr("Close"), "closeButton");
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(this, &QDialog::accepted, this, &QObject::deleteLater);
    connect(this, &QDialog::rejected, this, &QObject::deleteLater);
}

InputTestDialog::~InputTestDialog()
{
    data.inputManager.setInput(Az, savedModes[Az]);
    data.inputManager.setInput(El, savedModes[El]);
}

} // namespace Zelvorin
