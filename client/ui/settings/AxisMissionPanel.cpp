/*
 * Builds the operator's form for one axis: offset, soft limits with their switch, and three motion
 * profile values. Each profile field is paired with its own limit, then a further read of the
 * matching system limit sets the field's maximum. The profile table keeps the two limit types, the
 * row and the error label together, so one index serves all of them.
 */
#include "ui/settings/AxisMissionPanel.h"

#include "services/MotionClientService.h"

#include <QDoubleSpinBox>

#include <cmath>

namespace Zelvorin {

using namespace Norvex::Motion;

namespace {

// Calls the class's tr() so the text is translated in the panel's context; a free function has
// none of its own. Any axis other than 1 reads as azimuth.
QString axisName(int axis)
{
    return axis == 1 ? AxisMissionPanel::tr("Elevation") : AxisMissionPanel::tr("Azimuth");
}

} // namespace

AxisMissionPanel::AxisMissionPanel(AppData& data, int axis, QWidget* parent)
    : ServerSettingsPanel(data, Role::Operate, tr("axis settings"),
                          tr("Failed to set %1 axis settings. The following errors occurred: <br>").arg(axisName(axis)),
                          parent)
{
    const bool elevation = axis == 1;
    const double lowest = elevation ? -30 : -3600;
    const double highest = elevation ? 210 : 3600;
    using Motion = MotionClientService;
    const Axis which = Axis(axis);
    SettingsForm& f = form();
    // Returns the pair's handle, which the soft limit maximum needs for the ordering below.
    const auto limit = [&](const QString& label, LimitType type, auto row) {
        return f.pair(label, keys(which, type), &Motion::getLimit, &Motion::setLimit, row);
    };
    f.pair(tr("Offset -"), keys(which), &Motion::getOffset, &Motion::setOffset,
           Rows::Number{tr("Offset"), "offset", -360, 360, 1, tr(" °")});
    const auto enable = f.pair(tr("Soft Limit Enable -"), keys(which), &Motion::getUserPositionLimitsEnable,
                               &Motion::setUserPositionLimitsEnable,
                               Rows::Switch{tr("Enable Soft Limits?"), "softLimitsEnable"});
    limit(tr("Soft Limit Minimum -"), UserSoftPositionNegative,
          Rows::Number{elevation ? tr("Down Software Position Limit") : tr("CCW Software Position Limit"),
                       "softLimitMinimum", lowest, highest, 1, tr(" °")});
    const auto maximum =
        limit(tr("Soft Limit Maximum -"), UserSoftPositionPositive,
              Rows::Number{elevation ? tr("Up Software Position Limit") : tr("CW Software Position Limit"),
                           "softLimitMaximum", lowest, highest, 1, tr(" °")});
    // The switch stands above its bounds on the page but is sent after the maximum, so that
    // enabling does not run ahead of the bounds entered with it.
    enable.sentAfter(maximum);
    const struct
    {
        LimitType type;
        // The system limit that caps the field, as opposed to type, which the field itself reads
        // and writes.
        LimitType bound;
        Rows::Number row;
        QString label;
    } profile[] = {
        {AxisMaxVelocity, SystemMaxVelocity, {tr("Profile Velocity"), "profileVelocity", 0, 100, 1, tr(" °/s")},
         tr("Max Velocity -")},
        {AxisMaxAccel, SystemMaxAccel, {tr("Profile Acceleration"), "profileAcceleration", 0, 100, 1, tr(" °/s²")},
         tr("Max Accel -")},
        {AxisMaxDecel, SystemMaxDecel, {tr("Profile Deceleration"), "profileDeceleration", 0, 100, 1, tr(" °/s²")},
         tr("Max Decel -")},
    };
    QDoubleSpinBox* boxes[3] = {};
    for (int index = 0; index < 3; ++index) {
        boxes[index] = f.add(profile[index].row);
        limit(profile[index].label, profile[index].type, boxes[index]);
    }
    // The system limits that bound the profile, read after it.
    for (int index = 0; index < 3; ++index) {
        // The callback runs after the constructor has returned, so it copies the box pointer
        // rather than referring to the local array.
        f.read(keys(which, profile[index].bound), &Motion::getLimit,
               [this, box = boxes[index]](const Core::Status& read, double bound) {
                   // A maximum that is not a usable bound keeps the start bound; a negative one
                   // would also drag the field's minimum down.
                   const bool usable = read.code() == 0 && std::isfinite(bound) && bound >= 0;
                   // Lowering the maximum also clamps the value: with a bound of 40, a field
                   // showing 55 drops to 40. A bound of 0 counts as usable and leaves 0 as the
                   // highest entry.
                   box->setMaximum(usable ? bound : 30);
                   form().boundByLimit(box, usable);
               });
    }
    f.addApply();
}

} // namespace Zelvorin
