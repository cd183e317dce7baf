#include "ui/settings/LocationHardwarePanel.h"

#include "services/LocationClientService.h"
#include "ui/widgets/SwitchButton.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSpinBox>

namespace Zelvorin {

LocationHardwarePanel::LocationHardwarePanel(AppData& data, QWidget* parent)
    : ServerSettingsPanel(data, parent)
{
    const bool admin = userMay(data, Role::Admin);
    hardware = new SettingsForm(
        data, this, Role::Factory,
        permissionNotice(admin ? tr("some location hardware settings") : tr("location hardware settings")),
        tr("Failed to set settings. The following errors occurred: <br>"));
    enable = hardware->addSwitch(tr("Enable:"), "enable");
    device = hardware->addChoice(tr("Device:"), "device", {});
    address = hardware->addLine(tr("IP Address:"), "address");
    port = hardware->addInteger(tr("Port:"), "port", 1024, 65535);
    offset = hardware->addDouble(tr("Mounting Offset:"), "offset", -360, 360);
    hardware->gate(offset, Role::Admin);
    QPushButton* apply = hardware->addApply();
    apply->setVisible(admin);
    apply->setEnabled(admin);

    needs<LocationClientService>(*hardware);
    auto location = [this] { return service<LocationClientService>(this->data); };
    hardware->write(tr("Enable -"), {enable}, [=] { return location()->setDeviceEnable(enable->isChecked()); });
    hardware->write(tr("Intalled Device -"), {device},
                    [=] { return location()->setDevice(device->currentData().toString()); });
    hardware->write(tr("Configurateion - "), {address, port},
                    [=] { return location()->setDeviceConfig(address->text(), quint16(port->value())); });
    hardware->write(tr("Offset - "), {offset}, [=] { return location()->setDeviceOffset(offset->value()); });
}

void LocationHardwarePanel::load()
{
    hardware->load([this] {
        const auto location = service<LocationClientService>(data);
        if (!location)
            return;
        QMap<QString, QString> devices;
        bool on = false;
        QString id, ip;
        quint16 portValue = 0;
        double offsetValue = 0;
        const Core::Status devicesRead = location->getSupportedDevices(devices);
        const Core::Status enableRead = location->getDeviceEnable(on);
        const Core::Status deviceRead = location->getDevice(id);
        const Core::Status configRead = location->getDeviceConfig(ip, portValue);
        const Core::Status offsetRead = location->getDeviceOffset(offsetValue);
        if (devicesRead)
            devices.clear();
        // The map keeps its identifiers in order.
        device->clear();
        for (auto entry = devices.cbegin(); entry != devices.cend(); ++entry)
            device->addItem(entry.value(), entry.key());
        const int index = device->findData(id);
        const bool known = !devicesRead && !deviceRead && index >= 0;
        hardware->show(device, known ? Core::Status() : Core::Status(3, tr("unknown device")),
                       known ? index : device->currentIndex());
        hardware->show(enable, enableRead, on);
        hardware->show(address, configRead, configRead ? QString() : ip);
        hardware->show(port, configRead, configRead ? 0 : int(portValue));
        hardware->show(offset, offsetRead, offsetRead ? 0.0 : offsetValue);
    });
}

} // namespace Zelvorin
