/*
 * Declares the track page as pairs of getter and setter, each tied to the rows that show its
 * values, and leaves the moving of values to the base page and its form. The constructor only
 * describes; the reads start when the page is shown and the writes when Apply is pressed.
 */
#include "ui/settings/TrackPanel.h"

#include "services/TrackClientService.h"

namespace Zelvorin {

TrackPanel::TrackPanel(AppData& data, QWidget* parent)
    : ServerSettingsPanel(data, Role::Operate, tr("track settings"),
                          tr("Failed to set track settings. The following errors occurred: <br>"), parent)
{
    using Track = TrackClientService;
    SettingsForm& f = form();
    f.pair(tr("Dynamic Bw Gain -"), &Track::getDynamicBwGain, &Track::setDynamicBnGain,
           Rows::Number{tr("Dynamic Bw Gain:"), "dynamicBwGain", 0, 10, 0.1});
    f.pair(tr("Dynamic Bw Threshold -"), &Track::getDynamicBwThreshold, &Track::setDynamicBnThreshold,
           Rows::Number{tr("Dynamic Bw Threshold:"), "dynamicBwThreshold", 0, 1, 0.1});
    // One getter and one setter carry all three rows, so the rows stand in the order of the calls'
    // values. The handle is kept because the smoothing pair it must follow does not exist yet.
    const auto curve = f.pair(tr("Dynamic Bw Curve -"), &Track::getDynamicBwCurve, &Track::setDynamicCurve,
                              Rows::Number{tr("Dynamic Bw Curve Gain:"), "dynamicBwCurveGain", -100, 100, 0.1},
                              Rows::Number{tr("Dynamic Bw Curve Expo Mix:"), "dynamicBwCurveExpoMix", 0, 1, 0.1},
                              Rows::Number{tr("Dynamic Bw Curve Expo Gain:"), "dynamicBwCurveExpoGain", 0, 100, 0.1});
    // Minimum and maximum share one pair, so both ends of the range are sent in a single call.
    f.pair(tr("Dynamic Bw Range -"), &Track::getDynamicBwRange, &Track::setDynamicBnRange,
           Rows::Number{tr("Dynamic Bw Min:"), "dynamicBwMin", 0, 50, 0.1, tr(" Hz")},
           Rows::Number{tr("Dynamic Bw Max:"), "dynamicBwMax", 0, 50, 0.1, tr(" Hz")});
    const auto smoothing = f.pair(tr("Dynamic Est. Smoothing -"), &Track::getDynamicBwSmoothing,
                                  &Track::setDynamicEstimateSmoothing,
                                  Rows::Integer{tr("Dynamic Est. Smoothing Factor:"), "dynamicEstSmoothing", 1, 100});
    // Read in the order of the rows, sent with the curve after the smoothing.
    curve.sentAfter(smoothing);
    f.pair(tr("Matched Filter Length -"), &Track::getErrorFilterLength, &Track::setErrorFilterLength,
           Rows::Integer{tr("Error - Matched Filter Length:"), "matchedFilterLength", 1, 100});
    f.pair(tr("SCM High Pass Filter -"), &Track::getScmHighPassFilterEnable, &Track::setScmHighPassFilterEnable,
           Rows::Switch{tr("SCM High Pass Filter:"), "scmHighPassFilter"});
    f.pair(tr("Loop Update Rate -"), &Track::getLoopUpdateRate, &Track::setLoopUpdateRate,
           Rows::Integer{tr("Loop Update Rate:"), "loopUpdateRate", 10, 100});
    // Added after the last pair, which puts the Apply row below the settings.
    f.addApply();
}

} // namespace Zelvorin
