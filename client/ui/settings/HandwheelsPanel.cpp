/*
 * Builds two switches and five pairs of number fields from a table, one field per axis, each bound
 * to the preferences by a getter and setter. Apply writes the rows and then tells the input
 * manager, which needs the new values in place when it is called.
 */
#include "ui/settings/HandwheelsPanel.h"

#include <QPushButton>

namespace Zelvorin {

namespace {

using Getter = double (AppSettings::*)(Axis) const;
using Setter = void (AppSettings::*)(Axis, double);

} // namespace

HandwheelsPanel::HandwheelsPanel(AppData& data, QWidget* parent)
    : PreferenceRowsPanel(data, parent)
{
    AppSettings& prefs = data.settings;
    enable = addSwitch(
        tr("Enable"), "enable", [&prefs] { return prefs.handwheelEnabled(); },
        [&prefs](bool on) { prefs.setHandwheelEnabled(on); });
    velocityMode = addSwitch(
        tr("Enable Velocity Mode:"), "velocityMode", [&prefs] { return prefs.handwheelVelocityModeEnabled(); },
        [&prefs](bool on) { prefs.setHandwheelVelocityModeEnabled(on); });

    // One entry makes two fields, Az and El. Axis values index caption, name and the member array
    // behind fields, so Az and El have to be 0 and 1. The member arrays decay to pointers here,
    // which lets the loop fill them directly. The accessors take the axis as an argument, so one
    // pair serves both; the loop copies them into its lambdas because the table is gone once the
    // constructor returns.
    struct Row
    {
        QString caption[2];
        const char* name[2];
        double maximum;
        double fallback;
        Getter get;
        Setter set;
        QDoubleSpinBox** fields;
    };
    // clang-format off
    const Row rows[] = {
        {{tr("Az Degrees per turn"), tr("El Degrees per turn")}, {"azDegreesPerTurn", "elDegreesPerTurn"}, 360, 10.0,
         &AppSettings::handwheelDpt, &AppSettings::setHandwheelDpt, degreesPerTurn},
        {{tr("Az Acceleration"), tr("El Acceleration")}, {"azAcceleration", "elAcceleration"}, 50, 7.5,
         &AppSettings::handwheelAccel, &AppSettings::setHandwheelAccel, acceleration},
        {{tr("Az Deceleration"), tr("El Deceleration")}, {"azDeceleration", "elDeceleration"}, 50, 30.0,
         &AppSettings::handwheelDecel, &AppSettings::setHandwheelDecel, deceleration},
        {{tr("Az Velocity per turn"), tr("El Velocity per turn")}, {"azVelocityPerTurn", "elVelocityPerTurn"}, 360,
         10.0, &AppSettings::handwheelVpt, &AppSettings::setHandwheelVpt, velocityPerTurn},
        {{tr("Az Max Velocity"), tr("El Max Velocity")}, {"azMaxVelocity", "elMaxVelocity"}, 50, 10.0,
         &AppSettings::handwheelMaxVelocity, &AppSettings::setHandwheelMaxVelocity, maxVelocity},
    };
    // clang-format on
    for (const Row& row : rows)
        for (const Axis axis : {Az, El})
            row.fields[axis] = addNumber(
                row.caption[axis], row.name[axis], 0, row.maximum, row.fallback,
                [&prefs, axis, get = row.get] { return (prefs.*get)(axis); },
                [&prefs, axis, set = row.set](double value) { (prefs.*set)(axis, value); });

    // After the rows are written: without this the wheels kept moving the antenna with
    // "Enable" off until the program was restarted.
    QPushButton* apply = addApply();
    // Inside the lambda, plain data would name the constructor's parameter, which is not captured;
    // this->data reaches the member that lives as long as the panel.
    connect(apply, &QPushButton::clicked, this, [this] { this->data.inputManager.handWheelsChanged(); });
}

} // namespace Zelvorin
