#include "ui/settings/AxisMissionPanel.h"

#include "services/MotionClientService.h"
#include "ui/widgets/SwitchButton.h"

#include <QDoubleSpinBox>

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
    const auto motion = service<MotionClientService>(data);
    if (!motion)
        return;
    const Axis which = Axis(axis);
    double offsetValue = 0, low = 0, high = 0;
    bool enable = false;
    struct Profile
    {
        QDoubleSpinBox* box;
        LimitType axisLimit;
        LimitType systemLimit;
        double value = 0;
        double maximum = 30;
        Core::Status valueRead;
        Core::Status maximumRead;
    };
    Profile profiles[] = {{velocity, AxisMaxVelocity, SystemMaxVelocity},
                          {acceleration, AxisMaxAccel, SystemMaxAccel},
                          {deceleration, AxisMaxDecel, SystemMaxDecel}};

    const Core::Status offsetRead = motion->getOffset(which, offsetValue);
    const Core::Status enableRead = motion->getUserPositionLimitsEnable(which, enable);
    const Core::Status lowRead = motion->getLimit(which, UserSoftPositionNegative, low);
    const Core::Status highRead = motion->getLimit(which, UserSoftPositionPositive, high);
    for (Profile& profile : profiles)
        profile.valueRead = motion->getLimit(which, profile.axisLimit, profile.value);
    for (Profile& profile : profiles)
        profile.maximumRead = motion->getLimit(which, profile.systemLimit, profile.maximum);

    SettingsForm& f = form();
    f.show(offset, offsetRead, offsetValue);
    f.show(softLimitsEnable, enableRead, enable);
    f.show(softMinimum, lowRead, low);
    f.show(softMaximum, highRead, high);
    for (const Profile& profile : profiles) {
        // A maximum that is not a usable bound keeps the start bound; a negative one would also
        // drag the field's minimum down.
        const bool bounded = profile.maximumRead.code() == 0 && std::isfinite(profile.maximum) && profile.maximum >= 0;
        profile.box->setMaximum(bounded ? profile.maximum : 30);
        f.showBounded(profile.box, profile.valueRead, profile.value, bounded);
    }
}

} // namespace Zelvorin
