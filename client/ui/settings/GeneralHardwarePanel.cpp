#include "ui/settings/GeneralHardwarePanel.h"

#include "services/SystemClientService.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>

namespace Zelvorin {

GeneralHardwarePanel::GeneralHardwarePanel(AppData& data, QWidget* parent)
    : ServerSettingsPanel(data, parent)
{
    const bool admin = userMay(data, Role::Admin);
    // The form is the factory's; an administrator keeps the name through its own gate.
    general = new SettingsForm(data, this, Role::Factory,
                               admin ? limitedNotice(tr("the system name")) : permissionNotice(tr("general settings")),
                               tr("Failed to set settings. The following errors occurred: <br>"));
    name = general->addLine(tr("System Name:"), "systemName");
    name->setText(tr("Zelvorin KMRB"));
    general->gate(name, Role::Admin);
    type = general->addChoice(tr("System Type:"), "systemType", {});
    type->addItem(tr("Auto Tracker"), int(Norvex::System::ST_AutoTracking));
    type->addItem(tr("Pointer"), int(Norvex::System::ST_Pointer));
    aperture = general->addDouble(tr("Acq. Aid Aperture:"), "aperture", 0, 100);
    aperture->setValue(1.8);
    QPushButton* apply = general->addApply();
    apply->setVisible(admin);
    apply->setEnabled(admin);

    needs<SystemClientService>(*general);
    auto system = [this] { return service<SystemClientService>(this->data); };
    general->write(tr("Name -"), {name}, [=] { return system()->setSystemName(name->text()); });
    general->write(tr("System Type - "), {type},
                   [=] { return system()->setSystemType(Norvex::System::SystemType(type->currentData().toInt())); });
    general->write(tr("Aperture -"), {aperture}, [=] { return system()->setAperture(aperture->value()); });
}

void GeneralHardwarePanel::load()
{
    general->load([this] {
        const auto system = service<SystemClientService>(data);
        if (!system)
            return;
        QString read;
        Norvex::System::SystemType typeValue = Norvex::System::SystemType(0);
        double apertureValue = 0;
        const Core::Status nameRead = system->getSystemName(read);
        const Core::Status typeRead = system->getSystemType(typeValue);
        const Core::Status apertureRead = system->getAperture(apertureValue);
        // A failed read keeps the text shown; it is sent only once the operator changed it.
        general->show(name, nameRead, nameRead.code() == 0 ? read : name->text());
        const int index = type->findData(int(typeValue));
        general->show(type, index >= 0 ? typeRead : Core::Status(3, tr("unknown system type")), index >= 0 ? index : 0);
        general->show(aperture, apertureRead, apertureValue);
    });
}

} // namespace Zelvorin
