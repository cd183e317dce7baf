#include "ui/settings/TrackPanel.h"

#include "services/TrackClientService.h"
#include "ui/widgets/SwitchButton.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

namespace Zelvorin {

TrackPanel::TrackPanel(AppData& data, QWidget* parent)
    : ServerSettingsPanel(data, Role::Operate, tr("track settings"),
                          tr("Failed to set track settings. The following errors occurred: <br>"), parent)
{
    SettingsForm& f = form();
    gain = f.addDouble(tr("Dynamic Bw Gain:"), "dynamicBwGain", 0, 10, 0.1);
    threshold = f.addDouble(tr("Dynamic Bw Threshold:"), "dynamicBwThreshold", 0, 1, 0.1);
    curveGain = f.addDouble(tr("Dynamic Bw Curve Gain:"), "dynamicBwCurveGain", -100, 100, 0.1);
    expoMix = f.addDouble(tr("Dynamic Bw Curve Expo Mix:"), "dynamicBwCurveExpoMix", 0, 1, 0.1);
    expoGain = f.addDouble(tr("Dynamic Bw Curve Expo Gain:"), "dynamicBwCurveExpoGain", 0, 100, 0.1);
    minimum = f.addDouble(tr("Dynamic Bw Min:"), "dynamicBwMin", 0, 50, 0.1, tr(" Hz"));
    maximum = f.addDouble(tr("Dynamic Bw Max:"), "dynamicBwMax", 0, 50, 0.1, tr(" Hz"));
    smoothing = f.addInteger(tr("Dynamic Est. Smoothing Factor:"), "dynamicEstSmoothing", 1, 100);
    filterLength = f.addInteger(tr("Error - Matched Filter Length:"), "matchedFilterLength", 1, 100);
    highPass = f.addSwitch(tr("SCM High Pass Filter:"), "scmHighPassFilter");
    loopRate = f.addInteger(tr("Loop Update Rate:"), "loopUpdateRate", 10, 100);
    f.addApply();

    needs<TrackClientService>(f);
    auto track = [this] { return service<TrackClientService>(this->data); };
    f.write(tr("Dynamic Bw Gain -"), {gain}, [=] { return track()->setDynamicBnGain(gain->value()); });
    f.write(tr("Dynamic Bw Threshold -"), {threshold},
            [=] { return track()->setDynamicBnThreshold(threshold->value()); });
    f.write(tr("Dynamic Bw Range -"), {minimum, maximum},
            [=] { return track()->setDynamicBnRange(minimum->value(), maximum->value()); });
    f.write(tr("Dynamic Est. Smoothing -"), {smoothing},
            [=] { return track()->setDynamicEstimateSmoothing(smoothing->value()); });
    f.write(tr("Dynamic Bw Curve -"), {curveGain, expoMix, expoGain},
            [=] { return track()->setDynamicCurve(curveGain->value(), expoMix->value(), expoGain->value()); });
    f.write(tr("Matched Filter Length -"), {filterLength},
            [=] { return track()->setErrorFilterLength(filterLength->value()); });
    f.write(tr("SCM High Pass Filter -"), {highPass},
            [=] { return track()->setScmHighPassFilterEnable(highPass->isChecked()); });
    f.write(tr("Loop Update Rate -"), {loopRate}, [=] { return track()->setLoopUpdateRate(loopRate->value()); });
}

void TrackPanel::load()
{
    struct Reads
    {
        double gain = 0, threshold = 0, curve = 0, mix = 0, expo = 0, low = 0, high = 0;
        int smoothing = 0, length = 0, rate = 0;
        bool enable = false;
        Core::Status gainRead, thresholdRead, curveRead, rangeRead, smoothingRead, lengthRead, enableRead, rateRead;
    };
    loadInto<TrackClientService>(
        &form(),
        [](TrackClientService& track) {
            Reads r;
            r.gainRead = track.getDynamicBwGain(r.gain);
            r.thresholdRead = track.getDynamicBwThreshold(r.threshold);
            r.curveRead = track.getDynamicBwCurve(r.curve, r.mix, r.expo);
            r.rangeRead = track.getDynamicBwRange(r.low, r.high);
            r.smoothingRead = track.getDynamicBwSmoothing(r.smoothing);
            r.lengthRead = track.getErrorFilterLength(r.length);
            r.enableRead = track.getScmHighPassFilterEnable(r.enable);
            r.rateRead = track.getLoopUpdateRate(r.rate);
            return r;
        },
        [this](const Reads& r) {
            SettingsForm& f = form();
            f.show(gain, r.gainRead, r.gain);
            f.show(threshold, r.thresholdRead, r.threshold);
            f.show(curveGain, r.curveRead, r.curve);
            f.show(expoMix, r.curveRead, r.mix);
            f.show(expoGain, r.curveRead, r.expo);
            f.show(minimum, r.rangeRead, r.low);
            f.show(maximum, r.rangeRead, r.high);
            f.show(smoothing, r.smoothingRead, r.smoothing);
            f.show(filterLength, r.lengthRead, r.length);
            f.show(highPass, r.enableRead, r.enable);
            f.show(loopRate, r.rateRead, r.rate);
        });
}

} // namespace Zelvorin
