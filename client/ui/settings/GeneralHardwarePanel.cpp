/*
 * Builds a form of three rows, each paired with a getter and setter of SystemClientService, and
 * adds Apply last. The form as a whole asks for the factory role and the name field lowers that to
 * administrator. The values set here show until a read replaces them.
 */
#include "ui/settings/GeneralHardwarePanel.h"

#include "services/SystemClientService.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>

namespace Zelvorin {

GeneralHardwarePanel::GeneralHardwarePanel(AppData& data, QWidget* parent)
    : ServerSettingsPanel(data, parent)
{
    using System = SystemClientService;
    // Chooses the notice text and whether Apply is offered; the right to edit a field is decided
    // by the form's role and the field's own gate.
    const bool admin = userMay(data, Role::Admin);
    // The form is the factory's; an administrator keeps the name through its own gate.
    SettingsForm* general =
        addForm(this, Role::Factory,
                admin ? limitedNotice(tr("the system name")) : permissionNotice(tr("general settings")),
                tr("Failed to set settings. The following errors occurred: <br>"));
    QLineEdit* name = general->add(Rows::Line{tr("System Name:"), "systemName"});
    name->setText(tr("Zelvorin KMRB"));
    general->gate(name, Role::Admin);
    // A failed read keeps the text shown; it is sent only once the operator changed it.
    general->pair(tr("Name -"), &System::getSystemName, &System::setSystemName, name)
        .whenUnread(SettingsForm::KeepsShown);
    general->pair(tr("System Type - "), &System::getSystemType, &System::setSystemType,
                  Rows::Choice{tr("System Type:"),
                               "systemType",
                               {{tr("Auto Tracker"), int(Norvex::System::ST_AutoTracking)},
                                {tr("Pointer"), int(Norvex::System::ST_Pointer)}}});
    QDoubleSpinBox* aperture = general->add(Rows::Number{tr("Acq. Aid Aperture:"), "aperture", 0, 100});
    // Set before the pairing, within the row's range of 0 to 100.
    aperture->setValue(1.8);
    general->pair(tr("Aperture -"), &System::getAperture, &System::setAperture, aperture);
    QPushButton* apply = general->addApply();
    // An administrator needs Apply for the name alone, so it does not follow the form's factory
    // role.
    apply->setVisible(admin);
    apply->setEnabled(admin);
}

} // namespace Zelvorin
