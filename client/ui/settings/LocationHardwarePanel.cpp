/*
 * Builds a single form in which the location hardware rows are paired with getters and setters of
 * the location service; the constructor only declares them, and the form does the reading and
 * sending. The form as a whole is gated at the factory role, and the offset and the Apply button
 * are then opened to administrators one by one. The device list is read ahead of the pairs, so the
 * choices are there before the stored device has to be shown among them.
 */
#include "ui/settings/LocationHardwarePanel.h"

#include "services/LocationClientService.h"
#include "ui/widgets/SwitchButton.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMap>
#include <QPushButton>

namespace Zelvorin {

LocationHardwarePanel::LocationHardwarePanel(AppData& data, QWidget* parent)
    : ServerSettingsPanel(data, parent)
{
    using Location = LocationClientService;
    // Decides the wording of the notice here and the state of Apply at the end.
    const bool admin = userMay(data, Role::Admin);
    SettingsForm* hardware =
        addForm(this, Role::Factory,
                permissionNotice(admin ? tr("some location hardware settings") : tr("location hardware settings")),
                tr("Failed to set settings. The following errors occurred: <br>"));
    SwitchButton* enable = hardware->add(Rows::Switch{tr("Enable:"), "enable"});
    QComboBox* device = hardware->add(Rows::Choice{tr("Device:"), "device", {}});
    // The devices offered, read first. A device the operator chose meanwhile stays among the
    // devices offered before.
    hardware->read(&Location::getSupportedDevices,
                   [hardware, device](const Core::Status& read, const QMap<QString, QString>& devices) {
                       if (hardware->keeps(device))
                           return;
                       device->clear();
                       // The map's key becomes the item's data and its value the text: {"a": "Unit
                       // A"} shows "Unit A" and carries "a". After a failed read the list stays
                       // empty.
                       if (read.code() == 0)
                           for (auto entry = devices.cbegin(); entry != devices.cend(); ++entry)
                               device->addItem(entry.value(), entry.key());
                   });
    hardware->pair(tr("Enable -"), &Location::getDeviceEnable, &Location::setDeviceEnable, enable);
    hardware->pair(tr("Intalled Device -"), &Location::getDevice, &Location::setDevice, device);
    // A failed read shows the start values, whatever the reply carried.
    hardware
        ->pair(tr("Configurateion - "), &Location::getDeviceConfig, &Location::setDeviceConfig,
               Rows::Line{tr("IP Address:"), "address"}, Rows::Integer{tr("Port:"), "port", 1024, 65535})
        .whenUnread(SettingsForm::ShowsStart);
    QDoubleSpinBox* offset = hardware->add(Rows::Number{tr("Mounting Offset:"), "offset", -360, 360});
    // Lowers the gate for this one row; the rows above keep the form's factory role.
    hardware->gate(offset, Role::Admin);
    hardware->pair(tr("Offset - "), &Location::getDeviceOffset, &Location::setDeviceOffset, offset)
        .whenUnread(SettingsForm::ShowsStart);
    QPushButton* apply = hardware->addApply();
    // Set after addApply(), so that the administrator role decides here: with the form's factory
    // gate alone an administrator could edit the offset but not send it.
    apply->setVisible(admin);
    apply->setEnabled(admin);
}

} // namespace Zelvorin
