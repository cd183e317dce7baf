/*
 * Binds the joystick preferences to form rows and keeps the device list in step with the attached
 * devices. A timer compares the devices by name while the page is visible and rebuilds the list on
 * a difference; loading the device row forces a rebuild. Apply stores the device name and the
 * other values, then tells the input manager. updateControls greys out what the enable and filter
 * switches make useless.
 */
#include "ui/settings/JoystickPanel.h"

#include "ui/widgets/SwitchButton.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTimer>

namespace Zelvorin {

JoystickPanel::JoystickPanel(AppData& data, QWidget* parent)
    : PreferenceRowsPanel(data, parent)
{
    AppSettings& prefs = data.settings;
    enable = addSwitch(
        tr("Enable"), "enable", [&prefs] { return prefs.joystickEnabled(); },
        [&prefs](bool on) { prefs.setJoystickEnabled(on); });
    // The list is rebuilt on every showing, which selects the saved device.
    device = bind(
        builder().addRow(tr("Name"), new QComboBox, "device"),
        [this] {
            // The rebuild selects the entry, and only then is the index read, so the value
            // returned is the one already shown.
            refreshJoysticks(true);
            return QVariant(device->currentIndex());
        },
        [this, &prefs](const QVariant&) { prefs.setJoystickName(device->currentData().toString()); });

    // The name and caption arrays here and below are indexed by Axis, as are the two-element
    // member arrays, so Az and El have to be 0 and 1.
    const char* invertNames[] = {"azInvert", "elInvert"};
    const QString invertCaptions[] = {tr("Az Invert"), tr("El Invert")};
    for (const Axis axis : {Az, El})
        inverted[axis] = addSwitch(
            invertCaptions[axis], invertNames[axis], [&prefs, axis] { return prefs.joystickInverted(axis); },
            [&prefs, axis](bool on) { prefs.setJoystickInverted(axis, on); }, tr("Inverted"), tr("Non-inverted"));
    const char* velocityNames[] = {"azMaxVelocity", "elMaxVelocity"};
    const QString velocityCaptions[] = {tr("Az Max Velocity"), tr("El Max Velocity")};
    for (const Axis axis : {Az, El})
        maxVelocity[axis] = addNumber(
            velocityCaptions[axis], velocityNames[axis], 0, 100, 10.0,
            [&prefs, axis] { return prefs.joystickMaxVelocity(axis); },
            [&prefs, axis](double value) { prefs.setJoystickMaxVelocity(axis, value); });
    const char* filterNames[] = {"azFilterEnable", "elFilterEnable"};
    const QString filterCaptions[] = {tr("Az Filter Enable"), tr("El Filter Enable")};
    for (const Axis axis : {Az, El})
        filterEnabled[axis] = addSwitch(
            filterCaptions[axis], filterNames[axis], [&prefs, axis] { return prefs.joystickFilterEnabled(axis); },
            [&prefs, axis](bool on) { prefs.setJoystickFilterEnabled(axis, on); });
    const char* bandwidthNames[] = {"azFilterBandwidth", "elFilterBandwidth"};
    const QString bandwidthCaptions[] = {tr("Az LPF Filter Bandwidth"), tr("El LPF Filter Bandwidth")};
    for (const Axis axis : {Az, El})
        filterBandwidth[axis] = addNumber(
            bandwidthCaptions[axis], bandwidthNames[axis], 0, 25, 5.0,
            [&prefs, axis] { return prefs.joystickFilterBw(axis); },
            [&prefs, axis](double value) { prefs.setJoystickFilterBw(axis, value); });
    deadzone = addNumber(
        tr("Dead Zone"), "deadzone", 0, 100, 5.0, [&prefs] { return prefs.joystickDeadzone(); },
        [&prefs](double value) { prefs.setJoystickDeadzone(value); });

    QPushButton* apply = addApply();
    // After the rows are written and saved.
    connect(apply, &QPushButton::clicked, this, [this] { this->data.inputManager.joystickChanged(); });
    // Connected once the rows exist, since updateControls touches the fields of both axes.
    connect(enable, &QAbstractButton::toggled, this, &JoystickPanel::updateControls);
    for (const Axis axis : {Az, El})
        connect(filterEnabled[axis], &QAbstractButton::toggled, this, &JoystickPanel::updateControls);

    refreshTimer = new QTimer(this);
    refreshTimer->setInterval(RefreshMs);
    connect(refreshTimer, &QTimer::timeout, this, [this] { refreshJoysticks(false); });
    // Keeps running while the page is hidden; refreshJoysticks returns at once then, so no devices
    // are listed.
    refreshTimer->start();
}

// Loading a value equal to the one shown emits no toggled signal, so the enabled states are worked
// out here as well.
void JoystickPanel::loadMore()
{
    updateControls();
}

void JoystickPanel::refreshJoysticks(bool force)
{
    // Applies to a forced call too: a hidden page keeps its old list.
    if (!isVisible())
        return;
    const QList<JoystickInfo> found = Joystick::availableJoysticks();
    // The devices count as unchanged when number, names and order agree. "A, B" turning into "B,
    // A" rebuilds the list, while an unchanged one is left alone, so an open drop-down is not
    // disturbed every 100 ms.
    if (!force && found.size() == joysticks.size()) {
        bool same = true;
        for (int index = 0; index < found.size() && same; ++index)
            same = found[index].name() == joysticks[index].name();
        if (same)
            return;
    }
    // The selection follows the saved preference, not the entry shown before the rebuild.
    const QString saved = data.settings.joystickName();
    // Clearing and filling would emit index changes for choices nobody made; the signals stay
    // blocked until the function returns.
    const QSignalBlocker blocker(device);
    device->clear();
    bool savedFound = false;
    for (const JoystickInfo& info : found) {
        // Devices with fewer than two axes are left out, since Az and El need one each.
        if (info.numAxes() <= 1)
            continue;
        device->addItem(info.name(), info.name());
        // The device just added is the last entry, hence count minus one. If two devices share the
        // saved name, the later one is selected.
        if (info.name() == saved) {
            device->setCurrentIndex(device->count() - 1);
            savedFound = true;
        }
    }
    // A saved device that is not attached stays the choice, so Apply keeps its name.
    if (!savedFound) {
        // The saved name goes into the item data without the suffix: with "X" saved and "A"
        // attached the list reads "X [NOT FOUND]", "A", and Apply still stores "X". The other two
        // entries are prompts and carry no device name.
        if (!saved.isEmpty())
            device->insertItem(0, tr("%1 [NOT FOUND]").arg(saved), saved);
        else if (device->count() == 0)
            device->addItem(tr("No Joysticks Found"), QString());
        else
            device->insertItem(0, tr("Select a Joystick"), QString());
        device->setCurrentIndex(0);
    }
    // The full list is kept, also the devices left out above; otherwise the next comparison would
    // differ and rebuild each time.
    joysticks = found;
}

void JoystickPanel::updateControls()
{
    const bool on = enable->isChecked();
    device->setEnabled(on);
    for (const Axis axis : {Az, El}) {
        inverted[axis]->setEnabled(on);
        maxVelocity[axis]->setEnabled(on);
        filterEnabled[axis]->setEnabled(on);
        // Needs both switches: with the joystick on and only the El filter on, the El bandwidth
        // can be edited and the Az one cannot.
        filterBandwidth[axis]->setEnabled(on && filterEnabled[axis]->isChecked());
    }
    deadzone->setEnabled(on);
}

} // namespace Zelvorin
