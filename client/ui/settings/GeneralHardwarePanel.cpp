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
    struct Reads
    {
        QString name;
        Norvex::System::SystemType type = Norvex::System::SystemType(0);
        double aperture = 0;
        Core::Status nameRead, typeRead, apertureRead;
    };
    loadInto<SystemClientService>(
        general,
        [](SystemClientService& system) {
            Reads r;
            r.nameRead = system.getSystemName(r.name);
            r.typeRead = system.getSystemType(r.type);
            r.apertureRead = system.getAperture(r.aperture);
            return r;
        },
        [this](const Reads& r) {
            // A failed read keeps the text shown; it is sent only once the operator changed it.
            general->show(name, r.nameRead, r.nameRead.code() == 0 ? r.name : name->text());
            const int index = type->findData(int(r.type));
            general->show(type, index >= 0 ? r.typeRead : Core::Status(3, tr("unknown system type")),
                          index >= 0 ? index : 0);
            general->show(aperture, r.apertureRead, r.aperture);
        });
}

} // namespace Zelvorin
