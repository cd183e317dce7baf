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
    const bool elevation = axis == 1;
    const double lowest = elevation ? -30 : -3600;
    const double highest = elevation ? 210 : 3600;
    SettingsForm& f = form();
    maxVelocity = f.addDouble(tr("Max. Velocity"), "maxVelocity", 0, 100, 1, tr(" °/s"));
    maxAcceleration = f.addDouble(tr("Max. Acceleration"), "maxAcceleration", 0, 100, 1, tr(" °/s²"));
    maxDeceleration = f.addDouble(tr("Max. Deceleration"), "maxDeceleration", 0, 100, 1, tr(" °/s²"));
    limitsEnable = f.track(f.builder().addRow(tr("Enable System Limits:"), new SwitchButton, "systemLimitsEnable"));
    lowerLimit = f.addDouble(elevation ? tr("Down System Position Limit") : tr("CCW System Position Limit"),
                             "lowerLimit", lowest, highest, 1, tr(" °"));
    upperLimit = f.addDouble(elevation ? tr("Up System Position Limit") : tr("CW System Position Limit"), "upperLimit",
                             lowest, highest, 1, tr(" °"));
    f.addApply();

    needs<MotionClientService>(f);
    const Axis which = Axis(axis);
    auto motion = [this] { return service<MotionClientService>(this->data); };
    auto limit = [=](LimitType type, QDoubleSpinBox* box) {
        return [=] { return motion()->setLimit(which, type, box->value()); };
    };
    f.write(tr("Max Velocity -"), {maxVelocity}, limit(SystemMaxVelocity, maxVelocity));
    f.write(tr("Max Accel -"), {maxAcceleration}, limit(SystemMaxAccel, maxAcceleration));
    f.write(tr("Max Decel -"), {maxDeceleration}, limit(SystemMaxDecel, maxDeceleration));
    f.write(tr("Soft Limit Minimum -"), {lowerLimit}, limit(SystemSoftPositionNegative, lowerLimit));
    f.write(tr("Soft Limit Maximum -"), {upperLimit}, limit(SystemSoftPositionPositive, upperLimit));
    f.write(tr("Soft Limit Enable -"), {limitsEnable},
            [=] { return motion()->setSystemPositionLimitsEnable(which, limitsEnable->isChecked()); });

    if (const auto service = motion()) {
        connect(service.data(), &MotionClientService::systemLimitsEnableChanged, this,
                &AxisHardwarePanel::onSystemLimitsEnableChanged);
        connect(service.data(), &MotionClientService::limitChanged, this, &AxisHardwarePanel::onLimitChanged);
    }
}

void AxisHardwarePanel::load()
{
    struct Reads
    {
        double velocity = 0, acceleration = 0, deceleration = 0, lower = 0, upper = 0;
        bool enable = false;
        Core::Status velocityRead, accelerationRead, decelerationRead, lowerRead, upperRead, enableRead;
    };
    const Axis which = Axis(axis);
    loadInto<MotionClientService>(
        &form(),
        [which](MotionClientService& motion) {
            Reads r;
            r.velocityRead = motion.getLimit(which, SystemMaxVelocity, r.velocity);
            r.accelerationRead = motion.getLimit(which, SystemMaxAccel, r.acceleration);
            r.decelerationRead = motion.getLimit(which, SystemMaxDecel, r.deceleration);
            r.lowerRead = motion.getLimit(which, SystemSoftPositionNegative, r.lower);
            r.upperRead = motion.getLimit(which, SystemSoftPositionPositive, r.upper);
            r.enableRead = motion.getSystemPositionLimitsEnable(which, r.enable);
            return r;
        },
        [this](const Reads& r) {
            SettingsForm& f = form();
            f.show(maxVelocity, r.velocityRead, r.velocity);
            f.show(maxAcceleration, r.accelerationRead, r.acceleration);
            f.show(maxDeceleration, r.decelerationRead, r.deceleration);
            f.show(limitsEnable, r.enableRead, r.enable);
            f.show(lowerLimit, r.lowerRead, r.lower);
            f.show(upperLimit, r.upperRead, r.upper);
        });
}

// The controller's own value does not count as an edit, so the next Apply does not echo it.
void AxisHardwarePanel::onSystemLimitsEnableChanged(Axis changed, bool enable)
{
    if (int(changed) == axis)
        form().showLive(limitsEnable, enable);
}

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
