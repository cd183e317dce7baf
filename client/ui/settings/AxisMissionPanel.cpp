#include "ui/settings/AxisMissionPanel.h"

#include "services/MotionClientService.h"
#include "ui/widgets/SwitchButton.h"

#include <QDoubleSpinBox>

#include <array>
#include <cmath>

namespace Zelvorin {

using namespace Norvex::Motion;

namespace {

QString axisName(int axis)
{
    return axis == 1 ? AxisMissionPanel::tr("Elevation") : AxisMissionPanel::tr("Azimuth");
}

} // namespace

AxisMissionPanel::AxisMissionPanel(AppData& data, int axis, QWidget* parent)
    : ServerSettingsPanel(data, Role::Operate, tr("axis settings"),
                          tr("Failed to set %1 axis settings. The following errors occurred: <br>").arg(axisName(axis)),
                          parent)
    , axis(axis)
{
    const bool elevation = axis == 1;
    const double lowest = elevation ? -30 : -3600;
    const double highest = elevation ? 210 : 3600;
    SettingsForm& f = form();
    offset = f.addDouble(tr("Offset"), "offset", -360, 360, 1, tr(" °"));
    softLimitsEnable = f.addSwitch(tr("Enable Soft Limits?"), "softLimitsEnable");
    softMinimum = f.addDouble(elevation ? tr("Down Software Position Limit") : tr("CCW Software Position Limit"),
                              "softLimitMinimum", lowest, highest, 1, tr(" °"));
    softMaximum = f.addDouble(elevation ? tr("Up Software Position Limit") : tr("CW Software Position Limit"),
                              "softLimitMaximum", lowest, highest, 1, tr(" °"));
    velocity = f.addDouble(tr("Profile Velocity"), "profileVelocity", 0, 100, 1, tr(" °/s"));
    acceleration = f.addDouble(tr("Profile Acceleration"), "profileAcceleration", 0, 100, 1, tr(" °/s²"));
    deceleration = f.addDouble(tr("Profile Deceleration"), "profileDeceleration", 0, 100, 1, tr(" °/s²"));
    f.addApply();

    needs<MotionClientService>(f);
    const Axis which = Axis(axis);
    auto motion = [this] { return service<MotionClientService>(this->data); };
    auto limit = [=](LimitType type, QDoubleSpinBox* box) {
        return [=] { return motion()->setLimit(which, type, box->value()); };
    };
    f.write(tr("Offset -"), {offset}, [=] { return motion()->setOffset(which, offset->value()); });
    f.write(tr("Soft Limit Minimum -"), {softMinimum}, limit(UserSoftPositionNegative, softMinimum));
    f.write(tr("Soft Limit Maximum -"), {softMaximum}, limit(UserSoftPositionPositive, softMaximum));
    f.write(tr("Soft Limit Enable -"), {softLimitsEnable},
            [=] { return motion()->setUserPositionLimitsEnable(which, softLimitsEnable->isChecked()); });
    f.write(tr("Max Velocity -"), {velocity}, limit(AxisMaxVelocity, velocity));
    f.write(tr("Max Accel -"), {acceleration}, limit(AxisMaxAccel, acceleration));
    f.write(tr("Max Decel -"), {deceleration}, limit(AxisMaxDecel, deceleration));
}

void AxisMissionPanel::load()
{
    // The profile's limits and the system limits that bound them.
    static constexpr LimitType AxisLimits[] = {AxisMaxVelocity, AxisMaxAccel, AxisMaxDecel};
    static constexpr LimitType SystemLimits[] = {SystemMaxVelocity, SystemMaxAccel, SystemMaxDecel};
    struct Profile
    {
        double value = 0;
        double maximum = 30;
        Core::Status valueRead;
        Core::Status maximumRead;
    };
    struct Reads
    {
        double offset = 0, low = 0, high = 0;
        bool enable = false;
        Core::Status offsetRead, enableRead, lowRead, highRead;
        std::array<Profile, 3> profiles;
    };
    const Axis which = Axis(axis);
    loadInto<MotionClientService>(
        &form(),
        [which](MotionClientService& motion) {
            Reads r;
            r.offsetRead = motion.getOffset(which, r.offset);
            r.enableRead = motion.getUserPositionLimitsEnable(which, r.enable);
            r.lowRead = motion.getLimit(which, UserSoftPositionNegative, r.low);
            r.highRead = motion.getLimit(which, UserSoftPositionPositive, r.high);
            for (int index = 0; index < 3; ++index)
                r.profiles[index].valueRead = motion.getLimit(which, AxisLimits[index], r.profiles[index].value);
            for (int index = 0; index < 3; ++index)
                r.profiles[index].maximumRead = motion.getLimit(which, SystemLimits[index], r.profiles[index].maximum);
            return r;
        },
        [this](const Reads& r) {
            SettingsForm& f = form();
            f.show(offset, r.offsetRead, r.offset);
            f.show(softLimitsEnable, r.enableRead, r.enable);
            f.show(softMinimum, r.lowRead, r.low);
            f.show(softMaximum, r.highRead, r.high);
            QDoubleSpinBox* const boxes[] = {velocity, acceleration, deceleration};
            for (int index = 0; index < 3; ++index) {
                const Profile& profile = r.profiles[index];
                // A maximum that is not a usable bound keeps the start bound; a negative one would
                // also drag the field's minimum down.
                const bool bounded =
                    profile.maximumRead.code() == 0 && std::isfinite(profile.maximum) && profile.maximum >= 0;
                boxes[index]->setMaximum(bounded ? profile.maximum : 30);
                f.showBounded(boxes[index], profile.valueRead, profile.value, bounded);
            }
        });
}

} // namespace Zelvorin
