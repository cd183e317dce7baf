#include "ui/settings/LocationPanel.h"

#include "services/LocationClientService.h"
#include "ui/widgets/SwitchButton.h"

#include <QDoubleSpinBox>

namespace Zelvorin {

LocationPanel::LocationPanel(AppData& data, QWidget* parent)
    : ServerSettingsPanel(data, Role::Operate, tr("location settings"),
                          tr("Failed to set location. The following errors occurred: <br>"), parent)
{
    SettingsForm& f = form();
    useDevice = f.addSwitch(tr("Use GPS/IMU Device:"), "useDevice");
    latitude = f.addDouble(tr("Latitude:"), "latitude", -90, 90, 1, tr(" °"), 6);
    longitude = f.addDouble(tr("Longitude:"), "longitude", -180, 180, 1, tr(" °"), 6);
    altitude = f.addDouble(tr("Altitude:"), "altitude", -1000000, 1000000, 1, tr(" m"), 3);
    f.addApply();
    // Until the page is shown again, every Apply sends what was edited.
    f.keepMarksOnApply(true);

    connect(useDevice, &SwitchButton::toggled, this, &LocationPanel::onUseDeviceChanged);
    if (const auto location = service<LocationClientService>(data))
        connect(location.data(), &LocationClientService::locationConfigChanged, this,
                &LocationPanel::onUseDeviceChanged);

    needs<LocationClientService>(f);
    auto service = [this] { return Zelvorin::service<LocationClientService>(this->data); };
    f.write(tr("Use Device -"), {useDevice}, [=] { return service()->setLocationConfig(useDevice->isChecked()); });
    f.write(tr("Position: "), {latitude, longitude, altitude},
            [=] { return service()->setLocation(latitude->value(), longitude->value(), altitude->value()); });
}

void LocationPanel::showPosition()
{
    const LocationModel& model = data.locationModel;
    const Core::Status read = model.isPositionValid() ? Core::Status() : Core::Status(3, tr("no position"));
    form().show(latitude, read, model.latitude());
    form().show(longitude, read, model.longitude());
    form().show(altitude, read, model.altitude());
}

void LocationPanel::load()
{
    struct Reads
    {
        bool on = false;
        Core::Status read;
    };
    // The position is the model's, at hand; the switch is the controller's.
    loadInto<LocationClientService>(
        &form(),
        [](LocationClientService& location) {
            Reads r;
            r.read = location.getLocationConfig(r.on);
            return r;
        },
        [this](const Reads& r) { form().show(useDevice, r.read, r.read ? useDevice->isChecked() : r.on); });
    form().land([this] { showPosition(); });
}

void LocationPanel::onUseDeviceChanged(bool on)
{
    if (on) {
        for (QWidget* field : {latitude, longitude, altitude})
            form().unmark(field);
        connect(&data.locationModel, &LocationModel::locationChanged, this, &LocationPanel::onLocation,
                Qt::UniqueConnection);
    } else {
        disconnect(&data.locationModel, &LocationModel::locationChanged, this, &LocationPanel::onLocation);
    }
    // The gate holds whatever the source: below operate the fields stay disabled.
    const bool editable = form().allowed() && !on;
    for (QWidget* field : {latitude, longitude, altitude})
        field->setEnabled(editable);
}

void LocationPanel::onLocation()
{
    if (useDevice->isChecked())
        showPosition();
}

} // namespace Zelvorin
