/*
 * Builds the system limit form for one axis and ties its rows to the motion service's getters and
 * setters. Rows are laid out in one order and paired in another, because the pairing order is what
 * decides reading and sending. After that, the service's change signals feed the soft limit rows
 * and their switch directly, filtered by axis.
 */
#include "ui/settings/AxisHardwarePanel.h"

#include "services/MotionClientService.h"
#include "ui/widgets/SwitchButton.h"

#include <QDoubleSpinBox>

namespace Zelvorin {

using namespace Norvex::Motion;

AxisHardwarePanel::AxisHardwarePanel(AppData& data, int axis, QWidget* parent)
    : ServerSettingsPanel(data, Role::Factory, tr("axis settings"),
                          tr("Failed to set %1 axis settings. The following errors occurred: <br>")
                              .arg(axis == 0 ? tr("Azimuth") : tr("Elevation")),
                          parent)
    , axis(axis)
{
    // Axis 1 is elevation, with -30 to 210 degrees; azimuth gets -3600 to 3600, ten full turns
    // either way.
    const bool elevation = axis == 1;
    const double lowest = elevation ? -30 : -3600;
    const double highest = elevation ? 210 : 3600;
    using Motion = MotionClientService;
    SettingsForm& f = form();
    // The row may be a description, from which the field is made on the spot, or a field already
    // added to the form, as with the two position limits below.
    const auto limit = [&](const QString& label, LimitType type, auto row) {
        f.pair(label, keys(Axis(axis), type), &Motion::getLimit, &Motion::setLimit, row);
    };
    limit(tr("Max Velocity -"), SystemMaxVelocity, Rows::Number{tr("Max. Velocity"), "maxVelocity", 0, 100, 1, tr(" °/s")});
    limit(tr("Max Accel -"), SystemMaxAccel,
          Rows::Number{tr("Max. Acceleration"), "maxAcceleration", 0, 100, 1, tr(" °/s²")});
    limit(tr("Max Decel -"), SystemMaxDecel,
          Rows::Number{tr("Max. Deceleration"), "maxDeceleration", 0, 100, 1, tr(" °/s²")});
    // Laid out above the limits it enables, read and sent after them.
    limitsEnable = f.add(Rows::Switch{tr("Enable System Limits:"), "systemLimitsEnable"});
    lowerLimit = f.add(Rows::Number{elevation ? tr("Down System Position Limit") : tr("CCW System Position Limit"),
                                    "lowerLimit", lowest, highest, 1, tr(" °")});
    upperLimit = f.add(Rows::Number{elevation ? tr("Up System Position Limit") : tr("CW System Position Limit"),
                                    "upperLimit", lowest, highest, 1, tr(" °")});
    // Both limits are paired ahead of the enable, so the switch is sent once its bounds have gone
    // out.
    limit(tr("Soft Limit Minimum -"), SystemSoftPositionNegative, lowerLimit);
    limit(tr("Soft Limit Maximum -"), SystemSoftPositionPositive, upperLimit);
    f.pair(tr("Soft Limit Enable -"), keys(Axis(axis)), &Motion::getSystemPositionLimitsEnable,
           &Motion::setSystemPositionLimitsEnable, limitsEnable);
    f.addApply();

    // With no service at construction nothing is connected, and the rows then change through the
    // form alone.
    if (const auto motion = service<MotionClientService>(data)) {
        connect(motion.data(), &MotionClientService::systemLimitsEnableChanged, this,
                &AxisHardwarePanel::onSystemLimitsEnableChanged);
        connect(motion.data(), &MotionClientService::limitChanged, this, &AxisHardwarePanel::onLimitChanged);
    }
}

// The controller's own value does not count as an edit, so the next Apply does not echo it.
void AxisHardwarePanel::onSystemLimitsEnableChanged(Axis changed, bool enable)
{
    if (int(changed) == axis)
        form().showLive(limitsEnable, enable);
}

// Events for the other axis are dropped, and so are limit types other than the two soft positions:
// a changed velocity maximum does not reach its row here.
void AxisHardwarePanel::onLimitChanged(Axis changed, LimitType type, double value)
{
    if (int(changed) != axis)
        return;
    if (type == SystemSoftPositionPositive)
        form().showLive(upperLimit, value);
    else if (type == SystemSoftPositionNegative)
        form().showLive(lowerLimit, value);
}

} // namespace Zelvorin
