/*
 * Declares the client's Qt face of the controller's tracking RPCs: getters that fill
 * out-parameters, slots that write values, and signals that report changes. Both getters and
 * setters return a Core::Status. The base class drives the connection through three overrides: a
 * channel is set, then the event stream is started and later stopped. Events from that stream
 * arrive in a private slot, which emits the matching signal. The gRPC stub and the stream stay
 * behind a private pointer, so this header needs only the message types.
 */
#pragma once

#include "services/ClientService.h"

#include "Zelvorin/Core/Status.h"
#include "common.pb.h"
#include "track.pb.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace Zelvorin {

namespace Common {
// Declared only, since the class handles the manager by pointer and needs no more of it here.
class ServiceManager;
}

// Left incomplete here and defined in the source file, together with the generated service code it
// depends on.
struct TrackClientServicePrivate;

// Reads and writes the tracking channels and the tracking loop, selects the active channel,
// zeroes or clears the RSSI of channels, and turns the controller's track events into signals.
// Channel numbers, enums and values go to the controller unchanged; it is the one that checks them.
class TrackClientService : public ClientService
{
    Q_OBJECT

public:
    // The key it is registered under, so callers look it up by its class.
    static constexpr const ClientServiceIdentity& Identity = ClientServiceIds::Track;

    // The manager is kept as a plain pointer and is not deleted by this class.
    explicit TrackClientService(Common::ServiceManager* manager, QObject* parent = nullptr);
    // Has to be defined where TrackClientServicePrivate is complete; a destructor generated from
    // this header could not delete d.
    ~TrackClientService() override;

    // Comes first: the operations and the event stream both go through the stub that receives the
    // channel here.
    void setChannel(std::shared_ptr<grpc::Channel> channel) override;
    // Until the stream runs, no change signals are emitted, but getters and setters do not wait
    // for it.
    void startAsyncStreams(grpc::CompletionQueue* queue) override;
    void stopAsyncStreams() override;

    // The value of an out-parameter counts only when the returned Status reports success, so check
    // it before use. Getters write into the caller's variable and keep no copy here: each call
    // asks the controller again.
    Core::Status getChannelCount(int& count);
    Core::Status getRssiZeroMode(Zelvorin::Norvex::Track::RssiZeroMode& mode);
    Core::Status getRssiZero(int channel, Zelvorin::GainMode gainMode, double& zero);
    Core::Status getGain(Zelvorin::GainBand band, Zelvorin::GainMode& mode);
    Core::Status getEnable(int channel, bool& enable);
    Core::Status getName(int channel, QString& name);
    Core::Status getInputType(int channel, Zelvorin::Norvex::Track::InputType& type);
    Core::Status getSource(int channel, Zelvorin::Norvex::Track::Source& source);
    Core::Status getFrequency(int channel, double& frequency);
    Core::Status getSaturationThreshold(int channel, double& threshold);
    Core::Status getAutoRxEnable(int channel, bool& enable);
    Core::Status getAcquireThreshold(int channel, double& threshold);
    Core::Status getAcquireHysteresis(int channel, double& hysteresis);
    Core::Status getAgcScale(int channel, double& scale);
    Core::Status getAgcZero(int channel, double& rssi);
    Core::Status getStrobeDelay(int channel, int& delay);
    Core::Status getSampleDiscard(int channel, Zelvorin::Norvex::Track::SampleDiscard& discard);
    Core::Status getNoiseBandwidth(int channel, Zelvorin::Axis axis, double& bn);
    Core::Status getDampingFactor(int channel, Zelvorin::Axis axis, double& zeta);
    Core::Status getDynamicBwEnable(int channel, bool& enable);
    Core::Status getDynamicBwGain(double& gain);
    Core::Status getDynamicBwThreshold(double& threshold);
    Core::Status getDynamicBwRange(double& min, double& max);
    Core::Status getDynamicBwSmoothing(int& smoothingFactor);
    Core::Status getDynamicBwCurve(double& gain, double& expoMix, double& expoGain);
    Core::Status getMpc(bool& enable, double& angle);
    Core::Status getRateMemory(bool& enable, int& timeout, int& filterPeriod);
    Core::Status getPositionMemory(bool& enable);
    Core::Status getAutoRxSelect(bool& enable, double& threshold);
    Core::Status getAutoGainSelect(bool& enable);
    Core::Status getAmSourceImpedance(int channel, double& impedance);
    Core::Status getAmOffsetVoltage(int channel, double& offset);
    Core::Status getAgcSourceImpedance(int channel, double& impedance);
    Core::Status getAgcOffsetVoltage(int channel, double& offset);
    Core::Status getErrorFilterLength(int& length);
    Core::Status getScmHighPassFilterEnable(bool& enable);
    Core::Status getLoopUpdateRate(int& rate);

public slots:
    // Types are written with their full namespace because Qt's moc compares signatures as text,
    // and string-based connections need the names to match. When a signal invokes one of these
    // slots, the returned Status is discarded; call the slot directly where a failure matters.
    Zelvorin::Core::Status setActiveChannel(int channel);
    Zelvorin::Core::Status setRssiZeroMode(Zelvorin::Norvex::Track::RssiZeroMode mode);
    // The list goes out in a single request, in the order given and with repeats kept.
    Zelvorin::Core::Status zeroRssi(QList<int32_t> channels);
    Zelvorin::Core::Status clearRssiZero(QList<int32_t> channels);
    Zelvorin::Core::Status setGain(Zelvorin::GainBand band, Zelvorin::GainMode mode);
    Zelvorin::Core::Status setEnable(int channel, bool enable);
    Zelvorin::Core::Status setName(int channel, QString name);
    Zelvorin::Core::Status setInputType(int channel, Zelvorin::Norvex::Track::InputType type);
    Zelvorin::Core::Status setSource(int channel, Zelvorin::Norvex::Track::Source source);
    Zelvorin::Core::Status setFrequency(int channel, double frequency);
    Zelvorin::Core::Status setSaturationThreshold(int channel, double threshold);
    Zelvorin::Core::Status setAutoRxEnable(int channel, bool enable);
    Zelvorin::Core::Status setAcquireThreshold(int channel, double threshold);
    Zelvorin::Core::Status setAcquireHysteresis(int channel, double hysteresis);
    Zelvorin::Core::Status setAgcScale(int channel, double agcScale);
    Zelvorin::Core::Status setAgcZero(int channel, double rssi);
    Zelvorin::Core::Status setStrobeDelay(int channel, int delay);
    Zelvorin::Core::Status setSampleDiscard(int channel, Zelvorin::Norvex::Track::SampleDiscard discard);
    Zelvorin::Core::Status setNoiseBandwidth(int channel, Zelvorin::Axis axis, double bn);
    Zelvorin::Core::Status setDampingFactor(int channel, Zelvorin::Axis axis, double zeta);
    Zelvorin::Core::Status setDynamicBnEnable(int channel, bool enable);
    Zelvorin::Core::Status setDynamicBnGain(double gain);
    Zelvorin::Core::Status setDynamicBnThreshold(double threshold);
    Zelvorin::Core::Status setDynamicBnThresholdGain(double gain);
    Zelvorin::Core::Status setDynamicBnRange(double min, double max);
    Zelvorin::Core::Status setDynamicEstimateFc(double fc);
    Zelvorin::Core::Status setDynamicEstimateSmoothing(int smoothingFactor);
    Zelvorin::Core::Status setDynamicCurve(double gain, double expoMix, double expoGain);
    // Slots with several values send all of them each time, so read the current ones first when
    // only one is to change.
    Zelvorin::Core::Status setMpc(bool enable, double angle);
    Zelvorin::Core::Status setRateMemory(bool enable, int32_t timeout, int32_t filterPeriod);
    Zelvorin::Core::Status setPositionMemory(bool enable);
    Zelvorin::Core::Status setAutoRxSelect(bool enable, double threshold);
    Zelvorin::Core::Status setAutoGainSelect(bool enable);
    Zelvorin::Core::Status setAmSourceImpedance(int channel, double impedance);
    Zelvorin::Core::Status setAmOffsetVoltage(int channel, double offset);
    Zelvorin::Core::Status setAgcSourceImpedance(int channel, double impedance);
    Zelvorin::Core::Status setAgcOffsetVoltage(int channel, double offset);
    Zelvorin::Core::Status setErrorFilterEnable(bool enable);
    Zelvorin::Core::Status setErrorFilterFrequency(double freq);
    Zelvorin::Core::Status setErrorFilterLength(int length);
    Zelvorin::Core::Status setScmHighPassFilterEnable(bool enable);
    Zelvorin::Core::Status setLoopUpdateRate(int rate);

private slots:
    // Called directly by the stream's handler, with a copy of the event, and not meant for callers
    // outside.
    void onEvent(Zelvorin::Norvex::Track::Event event);

signals:
    // Emitted when the controller reports a change, not by the setters themselves, so a successful
    // set is no promise that a signal has been emitted. Input type, source, saturation and acquire
    // thresholds, hysteresis, strobe delay, sample discard, smoothing, curve and filter settings
    // have no signal here and must be read again.
    void onRssiZeroModeChanged(Zelvorin::Norvex::Track::RssiZeroMode mode);
    void onGainChanged(Zelvorin::GainBand band, Zelvorin::GainMode mode);
    void onRssiZeroChanged(int channel, Zelvorin::GainMode gainMode, double zero);
    void onEnableChanged(int channel, bool enable);
    void onNameChanged(int channel, QString name);
    void onFrequencyChanged(int channel, double frequency);
    void onAgcScaleChanged(int channel, double scale);
    void onAgcZeroChanged(int channel, double value);
    void onNoiseBandwidthChanged(int channel, Zelvorin::Axis axis, double bn);
    void onDampingFactorChanged(int channel, Zelvorin::Axis axis, double zeta);
    // Carries the flag alone, while getDynamicBwEnable() asks by channel; a receiver that needs
    // the state of a certain channel reads it with that getter.
    void onDynamicBwEnableChanged(bool enable);
    void onDynamicBwEstimateFcChanged(double fc);
    void onDynamicBwGainChanged(double gain);
    void onDynamicBwRangeChanged(double min, double max);
    void onDynamicBwThresholdChanged(double threshold);
    void onDynamicBwThresholdGainChanged(double gain);
    void onMpcChanged(bool enable, double angle);
    void onRateMemoryChanged(bool enable, int timeout, int filterPeriod);
    void onPositionMemoryChanged(bool enable);
    void onAutoRxSelectChanged(bool enable, double threshold);
    void onAutoRxEnableChanged(int channel, bool enable);
    void onAutoGainSelectChanged(bool enable);
    void onAmSourceImpedanceChanged(int channel, double impedance);
    void onAmOffsetVoltageChanged(int channel, double offset);
    void onAgcSourceImpedanceChanged(int channel, double impedance);
    void onAgcOffsetVoltageChanged(int channel, double offset);
    // Adding a signal to this list is not enough: onEvent() emits only for the event types it has
    // a case for.
    void onLoopUpdateRateChanged(int rate);

private:
    // Sole owner of the stub and the event stream, so both end with the service. It is set in the
    // constructor and not replaced afterwards.
    std::unique_ptr<TrackClientServicePrivate> d;
};

} // namespace Zelvorin
