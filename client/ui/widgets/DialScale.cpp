/*
 * Turns a dial's setup into ticks, labels and arcs by arithmetic alone. The travel's ends are
 * first shifted by the offset and wrapped, and that pair then filters both ticks and labels. Arcs
 * are worked out separately from the unwrapped setup values, converted to Qt's arc angles and
 * passed through one helper that drops what cannot be drawn. The result shares no state with later
 * calls.
 */
#include "ui/widgets/DialScale.h"

#include "angles/Angles.h"

#include <cmath>
#include <optional>

namespace Zelvorin {

namespace {

// Arc angles from controller values: a non-finite or absurd value draws no arc rather than
// reaching an undefined conversion.
std::optional<int> sixteenths(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 1e6)
        return std::nullopt;
    // The cast cuts toward zero, so -472.6 becomes -472; the bound of 1e6 keeps the value well
    // inside int.
    return int(value);
}

void addArc(QVector<DialScale::Arc>& arcs, double start, double span)
{
    const auto s = sixteenths(start);
    const auto l = sixteenths(span);
    // An arc needs both numbers, so one unusable value drops the whole arc.
    if (s && l)
        arcs.append({*s, *l});
}

bool limitZoneActive(const DialScaleSetup& setup)
{
    // Limits a full turn or more apart leave no direction outside them, so there is no zone to
    // mark.
    return setup.limitsEnabled && setup.maxLimit - setup.minLimit < 360.0;
}

} // namespace

DialScale dialScale(const DialScaleSetup& setup)
{
    DialScale scale;
    const double offset = setup.offset;
    const double s0 = wrapTo(setup.startAngle + offset, -180.0, 180.0);
    const double s1 = wrapTo(setup.stopAngle + offset, -180.0, 180.0);
    // Ends a full turn apart, such as 0 and 360, wrap to the same angle: equal ends mean an
    // unrestricted dial, and nothing is filtered out.
    const bool partial = s0 != s1;
    const bool zone = limitZoneActive(setup);

    for (int n = 0; n < 72; ++n) {
        const double a = wrapTo(5.0 * n, 0.0, 360.0) - offset;
        if (partial && !isInLimits(a, s0, s1))
            continue;
        DialScale::TickKind kind = DialScale::TickKind::Normal;
        // The limit test comes first, so a tick outside the limits is a Limit tick even where the
        // clip zone covers it too.
        if (zone && !isInLimits(a, offset + setup.minLimit, offset + setup.maxLimit))
            kind = DialScale::TickKind::Limit;
        else if (zone && setup.mpcEnable && !isInLimits(a, setup.mpcAngle + offset, 180.0 - setup.mpcAngle + offset))
            kind = DialScale::TickKind::Mpc;
        scale.ticks.append({a, n % 2 == 0, kind});
    }

    for (int k = 0; k < 12; ++k) {
        const double a = 30.0 * k;
        if (partial && !isInLimits(wrapTo(a, -180.0, 180.0), s0, s1))
            continue;
        // The label stays at its screen direction and its text takes the offset back out: with
        // offset 90 and a display range of 0 to 360, the label at 120 reads 30.
        const double value = wrapTo(a - offset, setup.displayStartAngle, setup.displayStopAngle);
        scale.labels.append({a, QString::number(value, 'g', 6)});
    }

    if (setup.mpcEnable) {
        const double mpc = setup.mpcAngle;
        if (mpc > setup.startAngle) {
            const double d = wrapTo(mpc + offset - 90.0, 0.0, 360.0);
            addArc(scale.mpcArcs, 8.0 - 16.0 * d, 16.0 * angleDelta(mpc, setup.minLimit) + 4.0);
        }
        if (setup.stopAngle > 180.0 - mpc) {
            const double d = wrapTo(180.0 - mpc + offset - 90.0, 0.0, 360.0);
            addArc(scale.mpcArcs, -16.0 * d - 4.0, 16.0 * angleDelta(180.0 - mpc, setup.stopAngle) + 8.0);
        }
    }

    if (zone) {
        const double minLimit = setup.minLimit;
        const double maxLimit = setup.maxLimit;
        if (std::fabs(setup.stopAngle - setup.startAngle) >= 360.0) {
            if (std::fabs(maxLimit - minLimit) < 360.0) {
                const double e = wrapTo(maxLimit, minLimit, minLimit + 360.0) - minLimit;
                // A negative span runs clockwise, from the upper limit round to the lower. Limits
                // -170 and 170 give e = 340 and f = -20; with offset 0 the arc starts at -1284 and
                // spans -316, ending at -1600, which is screen direction 190, the lower limit.
                const double f = e == 0.0 ? 0.0 : e - 360.0;
                // Wrapped first: an unwrapped limit of many turns would overflow the arc angle.
                const double from = wrapTo(maxLimit + offset - 90.0, 0.0, 360.0);
                addArc(scale.limitArcs, -16.0 * from - 4.0, 16.0 * f + 4.0);
            }
        } else {
            // With less than a full turn of travel the zone splits in two, start to lower limit
            // and upper limit to stop; a limit beyond its end of the travel adds no arc.
            if (minLimit >= setup.startAngle) {
                const double d = wrapTo(setup.startAngle + offset - 90.0, 0.0, 360.0);
                addArc(scale.limitArcs, 4.0 - 16.0 * d, 16.0 * angleDelta(setup.startAngle, minLimit) + 4.0);
            }
            if (maxLimit <= setup.stopAngle) {
                const double d = wrapTo(maxLimit + offset - 90.0, 0.0, 360.0);
                addArc(scale.limitArcs, -16.0 * d - 4.0, 16.0 * angleDelta(maxLimit, setup.stopAngle) + 4.0);
            }
        }
    }
    return scale;
}

} // namespace Zelvorin
