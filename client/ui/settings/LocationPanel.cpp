#include "ui/settings/LocationPanel.h"

#include "services/LocationClientService.h"
#include "ui/widgets/SwitchButton.h"

#include <QDoubleSpinBox>

namespace Zelvorin {

LocationPanel::LocationPanel(AppData& data, QWidget* parent)
    : ServerSettingsPanel(data, Role::Operate, tr("location settings"),
                          tr("Failed to set location. The following errors occurred: <br>"), parent)
{
    using Location = LocationClientService;
    SettingsForm& f = form();
    // A failed read keeps the switch as it was.
    useDevice = f.add(Rows::Switch{tr("Use GPS/IMU Device:"), "useDevice"});
    f.pair(tr("Use Device -"), &Location::getLocationConfig, &Location::setLocationConfig, useDevice)
        .whenUnread(SettingsForm::KeepsShown);
    // The position is the model's: shown from it, not read.
    latitude = f.add(Rows::Number{tr("Latitude:"), "latitude", -90, 90, 1, tr(" °"), 6});
    longitude = f.add(Rows::Number{tr("Longitude:"), "longitude", -180, 180, 1, tr(" °"), 6});
    altitude = f.add(Rows::Number{tr("Altitude:"), "altitude", -1000000, 1000000, 1, tr(" m"), 3});
    f.sends(tr("Position: "), &Location::setLocation, latitude, longitude, altitude);
    f.addApply();
    // Until the page is shown again, every Apply sends what was edited.
    f.keepMarksOnApply(true);

    connect(useDevice, &SwitchButton::toggled, this, &LocationPanel::onUseDeviceChanged);
    if (const auto location = service<LocationClientService>(data))
        connect(location.data(), &LocationClientService::locationConfigChanged, this,
                &LocationPanel::onUseDeviceChanged);
}

void LocationPanel::showPosition()
{
    const LocationModel& model = data.locationModel;
    // A position the model could not read is the controller's no more than an invalid one.
    const Core::Status read = model.isLocationUnread()  ? Core::Status(8, tr("not read"))
                              : model.isPositionValid() ? Core::Status()
                                                        : Core::Status(3, tr("no position"));
    form().show(latitude, read, model.latitude());
    form().show(longitude, read, model.longitude());
    form().show(altitude, read, model.altitude());
}

void LocationPanel::load()
{
    // The switch is the controller's, the position the model's, at hand.
    loadForm(form());
    form().land([this] { showPosition(); });
}

void LocationPanel::onUseDeviceChanged(bool on)
{
    if (on) {
        for (QWidget* field : {latitude, longitude, altitude})
            form().unmark(field);
        connect(&data.locationModel, &LocationModel::locationChanged, this, &LocationPanel::onLocation,
                Qt::UniqueConnection);
        connect(&data.locationModel, &LocationModel::unreadChanged, this, &LocationPanel::onLocation,
                Qt::UniqueConnection);
    } else {
        disconnect(&data.locationModel, &LocationModel::locationChanged, this, &LocationPanel::onLocation);
        disconnect(&data.locationModel, &LocationModel::unreadChanged, this, &LocationPanel::onLocation);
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
