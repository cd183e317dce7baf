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
    struct Reads
    {
        QMap<QString, QString> devices;
        bool on = false;
        QString id, ip;
        quint16 port = 0;
        double offset = 0;
        Core::Status devicesRead, enableRead, deviceRead, configRead, offsetRead;
    };
    loadInto<LocationClientService>(
        hardware,
        [](LocationClientService& location) {
            Reads r;
            r.devicesRead = location.getSupportedDevices(r.devices);
            r.enableRead = location.getDeviceEnable(r.on);
            r.deviceRead = location.getDevice(r.id);
            r.configRead = location.getDeviceConfig(r.ip, r.port);
            r.offsetRead = location.getDeviceOffset(r.offset);
            if (r.devicesRead)
                r.devices.clear();
            return r;
        },
        [this](const Reads& r) {
            // The map keeps its identifiers in order. A device the operator chose meanwhile stays
            // among the devices offered before.
            if (!hardware->keeps(device)) {
                device->clear();
                for (auto entry = r.devices.cbegin(); entry != r.devices.cend(); ++entry)
                    device->addItem(entry.value(), entry.key());
            }
            const int index = device->findData(r.id);
            const bool known = !r.devicesRead && !r.deviceRead && index >= 0;
            hardware->show(device, known ? Core::Status() : Core::Status(3, tr("unknown device")),
                           known ? index : device->currentIndex());
            hardware->show(enable, r.enableRead, r.on);
            hardware->show(address, r.configRead, r.configRead ? QString() : r.ip);
            hardware->show(port, r.configRead, r.configRead ? 0 : int(r.port));
            hardware->show(offset, r.offsetRead, r.offsetRead ? 0.0 : r.offset);
        });
}

} // namespace Zelvorin
