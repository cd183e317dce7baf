/*
 * Lays out three tabs, each with a separate form, so that gate, edit marks and Apply of one tab do
 * not touch the others. The constructor creates a tab's widget, puts a form on it, adds or tracks
 * the fields and pairs them with a getter and setter of the motion service. The two per-axis tabs
 * run the same loop for azimuth and elevation, and the helpers above the constructor give both
 * axes the same layout and naming.
 */
#include "ui/settings/PositionerPanel.h"

#include "services/MotionClientService.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

namespace Zelvorin {

namespace {

// Axis 0 is azimuth, any other value elevation. The prefix keeps object names apart between the
// axes: "Ramp" becomes "azimuthRamp" and "elevationRamp".
QString axisPrefix(int axis)
{
    return axis == 0 ? QStringLiteral("azimuth") : QStringLiteral("elevation");
}

// The group of one axis on a tab; returns its form for the four rows.
FormBuilder axisGroup(SettingsForm& tab, int axis)
{
    // A free function has no tr() of its own, so the text is looked up in the panel's translation
    // context.
    auto* group = new QGroupBox(axis == 0 ? PositionerPanel::tr("Azimuth") : PositionerPanel::tr("Elevation"));
    group->setObjectName(axisPrefix(axis) + QStringLiteral("Group"));
    tab.builder().addWide(group);
    // The rows go into the group's grid, not the tab's; the tab's builder only places the group as
    // a whole.
    FormBuilder rows(group);
    rows.grid()->setVerticalSpacing(6);
    return rows;
}

// Does by hand what the form's add() does for a plain row, because the row sits in a group. The
// template hands back the field's own type, so pair() sees a QSpinBox or QDoubleSpinBox rather
// than a bare widget.
template <class Widget>
Widget* axisRow(SettingsForm& tab, FormBuilder& rows, const QString& caption, Widget* field, int axis, const char* name)
{
    rows.addRow(caption, field);
    field->setObjectName(axisPrefix(axis) + QString::fromLatin1(name));
    // Tracking makes the tab's form notice edits of a field it did not add itself.
    return tab.track(field);
}

} // namespace

PositionerPanel::PositionerPanel(AppData& data, QWidget* parent)
    : ServerSettingsPanel(data, parent)
{
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabs"));
    grid->addWidget(tabs, 0, 0);
    const QString heading = tr("Failed to set settings. The following errors occurred: <br>");

    using Motion = MotionClientService;
    auto* commsTab = new QWidget;
    commsTab->setObjectName(QStringLiteral("commsTab"));
    tabs->addTab(commsTab, tr("Comm. Settings"));
    SettingsForm* comms = addForm(commsTab, Role::Admin, permissionNotice(tr("communication settings")), heading);
    QLineEdit* address = comms->add(Rows::Line{tr("IP Address:"), "address", QStringLiteral("000.000.000.000")});
    QSpinBox* port = comms->add(Rows::Integer{tr("Port:"), "port", 1, 65535});
    // The same port that startingAt() gives below; the box would otherwise begin at its minimum,
    // 1.
    port->setValue(10001);
    // A masked edit lets "300.1.2.3" or "..." through; only a real address goes out.
    comms->pair(tr("Comm Settings -"), &Motion::getPositionerCommSettings, &Motion::setPositionerCommSettings, address,
                port)
        .startingAt({QVariant(), 10001})
        .checkedBy([](QVariantList& values) {
            // The values come in the order of the pair's fields: 0 is the address, 1 the port,
            // which its spin box already holds within 1 to 65535.
            const QString ip = plainIpv4(values.at(0).toString());
            if (ip.isEmpty())
                return Core::Status(3, tr("\"%1\" is not an IPv4 address.").arg(values.at(0).toString()));
            // The setter gets the address as plainIpv4() returns it, not the text of the mask.
            values[0] = ip;
            return Core::Status();
        });
    comms->addApply();

    auto* paramsTab = new QWidget;
    paramsTab->setObjectName(QStringLiteral("paramsTab"));
    tabs->addTab(paramsTab, tr("Parameters"));
    SettingsForm* params =
        addForm(paramsTab, Role::Factory, permissionNotice(tr("positioner parameters")), heading);
    auto* pidTab = new QWidget;
    pidTab->setObjectName(QStringLiteral("pidTab"));
    tabs->addTab(pidTab, tr("Position PID"));
    SettingsForm* pid = addForm(pidTab, Role::Factory, permissionNotice(tr("PID parameters")), heading);
    // Each row is laid out before its pair takes it, in the order of the getter's values.
    for (int axis = 0; axis < 2; ++axis) {
        FormBuilder rows = axisGroup(*params, axis);
        QDoubleSpinBox* velocity = axisRow(*params, rows, tr("Max Velocity:"), doubleBox(1, 100), axis, "MaxVelocity");
        QSpinBox* start = axisRow(*params, rows, tr("Start/Stop:"), integerBox(0, 255), axis, "StartStop");
        QSpinBox* accel = axisRow(*params, rows, tr("Accel/Decel:"), integerBox(0, 255), axis, "AccelDecel");
        QSpinBox* ramp = axisRow(*params, rows, tr("Ramp:"), integerBox(0, 255), axis, "Ramp");
        // The axis is the key passed ahead of the values, so one getter and setter serve both
        // axes. The start values follow the field order: velocity 100, start/stop 1, accel/decel
        // 25, ramp 4. Changing the order of the fields means changing these too.
        params
            ->pair(axis == 0 ? tr("Az Parameters -") : tr("El Parameters -"), keys(Axis(axis)),
                   &Motion::getPositionerParams, &Motion::setPositionerParams, velocity, start, accel, ramp)
            .startingAt({100, 1, 25, 4});
    }
    for (int axis = 0; axis < 2; ++axis) {
        FormBuilder rows = axisGroup(*pid, axis);
        QDoubleSpinBox* kp = axisRow(*pid, rows, tr("Kp:"), doubleBox(0, 100), axis, "Kp");
        QDoubleSpinBox* ki = axisRow(*pid, rows, tr("Ki:"), doubleBox(0, 100), axis, "Ki");
        QDoubleSpinBox* il = axisRow(*pid, rows, tr("Il:"), doubleBox(0, 100), axis, "Il");
        QDoubleSpinBox* kvff = axisRow(*pid, rows, tr("Kvff:"), doubleBox(0, 100), axis, "Kvff");
        // The list of start values names only the first field, Kp, with 1.
        pid->pair(axis == 0 ? tr("Az PID -") : tr("El PID -"), keys(Axis(axis)), &Motion::getPositionerPid,
                  &Motion::setPositionerPid, kp, ki, il, kvff)
            .startingAt({1});
    }
    // Added after the loops, so the buttons come below both axis groups.
    params->addApply();
    pid->addApply();
}

} // namespace Zelvorin
