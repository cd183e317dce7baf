#include "services/TrackClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "track.grpc.pb.h"

namespace Zelvorin {

using namespace Norvex::Track;
using Stub = GrpcService::Stub;
using EventStream = Grpc::AsyncClientStream<EventRequest, Event>;

namespace {

// Lets the field's setter alone fix the value type, so arguments convert to it.
template <class T>
struct Exactly
{
    using Type = T;
};

// One request field written from an argument.
template <class Request, class Value>
struct In
{
    void (Request::*set)(Value);
    Value value;

    void fill(Request& request) const { (request.*set)(value); }
    template <class Reply>
    void take(const Reply&) const
    {
    }
};

// Text goes out as UTF-8.
template <class Request>
struct TextIn
{
    std::string* (Request::*field)();
    QString text;

    void fill(Request& request) const { *(request.*field)() = text.toUtf8().toStdString(); }
    template <class Reply>
    void take(const Reply&) const
    {
    }
};

// A list of channels, sent in list order, repeats and all.
template <class Request>
struct ChannelsIn
{
    google::protobuf::RepeatedField<int32_t>* (Request::*field)();
    QList<int32_t> channels;

    void fill(Request& request) const
    {
        for (const int32_t channel : channels)
            (request.*field)()->Add(channel);
    }
    template <class Reply>
    void take(const Reply&) const
    {
    }
};

// One reply field read into an out-parameter.
template <class Reply, class Value>
struct Out
{
    Value (Reply::*get)() const;
    Value& target;

    template <class Request>
    void fill(Request&) const
    {
    }
    void take(const Reply& reply) const { target = (reply.*get)(); }
};

template <class Reply>
struct TextOut
{
    const std::string& (Reply::*get)() const;
    QString& target;

    template <class Request>
    void fill(Request&) const
    {
    }
    void take(const Reply& reply) const { target = QString::fromUtf8((reply.*get)()); }
};

template <class Request, class Value>
In<Request, Value> in(void (Request::*set)(Value), typename Exactly<Value>::Type value)
{
    return {set, value};
}

template <class Request>
TextIn<Request> in(std::string* (Request::*field)(), const QString& text)
{
    return {field, text};
}

template <class Request>
ChannelsIn<Request> in(google::protobuf::RepeatedField<int32_t>* (Request::*field)(), QList<int32_t> channels)
{
    return {field, std::move(channels)};
}

template <class Reply, class Value>
Out<Reply, Value> out(Value (Reply::*get)() const, Value& target)
{
    return {get, target};
}

template <class Reply>
TextOut<Reply> out(const std::string& (Reply::*get)() const, QString& target)
{
    return {get, target};
}

} // namespace

struct TrackClientServicePrivate
{
    explicit TrackClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    // Every operation is one unary call described by its request and reply fields; the call
    // rule of the stub decides the result and when the out-parameters are written.
    template <class Request, class Reply, class... Fields>
    Core::Status send(ClientStub<GrpcService>::UnaryMethod<Request, Reply> method, const Fields&... fields) const
    {
        Request request;
        (fields.fill(request), ...);
        return stub.call(method, request, [&fields...](const Reply& reply) { (fields.take(reply), ...); });
    }

    Common::ServiceManager* manager;
    ClientStub<GrpcService> stub;
    // Declared after the stub, so it stops before the stub it reads through is gone.
    std::unique_ptr<EventStream> eventStream;
};

TrackClientService::TrackClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    qRegisterMetaType<Event>();
    qRegisterMetaType<GainBand>();
    qRegisterMetaType<GainMode>();
    d = std::make_unique<TrackClientServicePrivate>(manager);
}

TrackClientService::~TrackClientService() = default;

void TrackClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    d->stub.setChannel(std::move(channel));
}

void TrackClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&Stub::AsyncGetEvents), [this](Event& event) { onEvent(event); },
        QStringLiteral("Track Event"));
}

void TrackClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
}

Core::Status TrackClientService::getChannelCount(int& count)
{
    return d->send(&Stub::GetChannelCount, out(&GetChannelCountReply::count, count));
}

Core::Status TrackClientService::setActiveChannel(int channel)
{
    return d->send(&Stub::SetActiveChannel, in(&SetActiveChannelRequest::set_channel, channel));
}

Core::Status TrackClientService::getRssiZeroMode(RssiZeroMode& mode)
{
    return d->send(&Stub::GetRssiZeroMode, out(&GetRssiZeroModeReply::mode, mode));
}

Core::Status TrackClientService::setRssiZeroMode(RssiZeroMode mode)
{
    return d->send(&Stub::SetRssiZeroMode, in(&SetRssiZeroModeRequest::set_mode, mode));
}

Core::Status TrackClientService::getRssiZero(int channel, GainMode gainMode, double& zero)
{
    return d->send(&Stub::GetRssiZero, in(&GetRssiZeroRequest::set_channel, channel),
                   in(&GetRssiZeroRequest::set_gainmode, gainMode), out(&GetRssiZeroReply::zero, zero));
}

Core::Status TrackClientService::zeroRssi(QList<int32_t> channels)
{
    return d->send(&Stub::ZeroRssi, in(&ZeroRssiRequest::mutable_channel, std::move(channels)));
}

Core::Status TrackClientService::clearRssiZero(QList<int32_t> channels)
{
    return d->send(&Stub::ClearRssiZero, in(&ClearRssiZeroRequest::mutable_channel, std::move(channels)));
}

Core::Status TrackClientService::getGain(GainBand band, GainMode& mode)
{
    return d->send(&Stub::GetGain, in(&GetGainRequest::set_band, band), out(&GetGainReply::mode, mode));
}

Core::Status TrackClientService::setGain(GainBand band, GainMode mode)
{
    return d->send(&Stub::SetGain, in(&SetGainRequest::set_band, band), in(&SetGainRequest::set_mode, mode));
}

Core::Status TrackClientService::getEnable(int channel, bool& enable)
{
    return d->send(&Stub::GetEnable, in(&GetEnableRequest::set_channel, channel), out(&GetEnableReply::enable, enable));
}

Core::Status TrackClientService::setEnable(int channel, bool enable)
{
    return d->send(&Stub::SetEnable, in(&SetEnableRequest::set_channel, channel),
                   in(&SetEnableRequest::set_enable, enable));
}

Core::Status TrackClientService::getName(int channel, QString& name)
{
    return d->send(&Stub::GetName, in(&GetNameRequest::set_channel, channel), out(&GetNameReply::name, name));
}

Core::Status TrackClientService::setName(int channel, QString name)
{
    return d->send(&Stub::SetName, in(&SetNameRequest::set_channel, channel), in(&SetNameRequest::mutable_name, name));
}

Core::Status TrackClientService::getInputType(int channel, InputType& type)
{
    return d->send(&Stub::GetInputType, in(&GetInputTypeRequest::set_channel, channel),
                   out(&GetInputTypeReply::type, type));
}

Core::Status TrackClientService::setInputType(int channel, InputType type)
{
    return d->send(&Stub::SetInputType, in(&SetInputTypeRequest::set_channel, channel),
                   in(&SetInputTypeRequest::set_type, type));
}

Core::Status TrackClientService::getSource(int channel, Source& source)
{
    return d->send(&Stub::GetSource, in(&GetSourceRequest::set_channel, channel), out(&GetSourceReply::source, source));
}

Core::Status TrackClientService::setSource(int channel, Source source)
{
    return d->send(&Stub::SetSource, in(&SetSourceRequest::set_channel, channel),
                   in(&SetSourceRequest::set_source, source));
}

Core::Status TrackClientService::getFrequency(int channel, double& frequency)
{
    return d->send(&Stub::GetFrequency, in(&GetFrequencyRequest::set_channel, channel),
                   out(&GetFrequencyReply::frequency, frequency));
}

Core::Status TrackClientService::setFrequency(int channel, double frequency)
{
    return d->send(&Stub::SetFrequency, in(&SetFrequencyRequest::set_channel, channel),
                   in(&SetFrequencyRequest::set_frequency, frequency));
}

// The reply spells its field "threhold"; the request spells it right.
Core::Status TrackClientService::getSaturationThreshold(int channel, double& threshold)
{
    return d->send(&Stub::GetSaturationThreshold, in(&GetSaturationThresholdRequest::set_channel, channel),
                   out(&GetSaturationThresholdReply::threhold, threshold));
}

Core::Status TrackClientService::setSaturationThreshold(int channel, double threshold)
{
    return d->send(&Stub::SetSaturationThreshold, in(&SetSaturationThresholdRequest::set_channel, channel),
                   in(&SetSaturationThresholdRequest::set_threshold, threshold));
}

Core::Status TrackClientService::getAutoRxEnable(int channel, bool& enable)
{
    return d->send(&Stub::GetAutoRxEnable, in(&GetAutoRxEnableRequest::set_channel, channel),
                   out(&GetAutoRxEnableReply::enable, enable));
}

Core::Status TrackClientService::setAutoRxEnable(int channel, bool enable)
{
    return d->send(&Stub::SetAutoRxEnable, in(&SetAutoRxEnableRequest::set_channel, channel),
                   in(&SetAutoRxEnableRequest::set_enable, enable));
}

Core::Status TrackClientService::getAcquireThreshold(int channel, double& threshold)
{
    return d->send(&Stub::GetAcquireThreshold, in(&GetAcquireThresholdRequest::set_channel, channel),
                   out(&GetAcquireThresholdReply::threshold, threshold));
}

Core::Status TrackClientService::setAcquireThreshold(int channel, double threshold)
{
    return d->send(&Stub::SetAcquireThreshold, in(&SetAcquireThresholdRequest::set_channel, channel),
                   in(&SetAcquireThresholdRequest::set_threshold, threshold));
}

Core::Status TrackClientService::getAcquireHysteresis(int channel, double& hysteresis)
{
    return d->send(&Stub::GetAcquireHysteresis, in(&GetAcquireHysteresisRequest::set_channel, channel),
                   out(&GetAcquireHysteresisReply::hysteresis, hysteresis));
}

Core::Status TrackClientService::setAcquireHysteresis(int channel, double hysteresis)
{
    return d->send(&Stub::SetAcquireHysteresis, in(&SetAcquireHysteresisRequest::set_channel, channel),
                   in(&SetAcquireHysteresisRequest::set_hysteresis, hysteresis));
}

Core::Status TrackClientService::getAgcScale(int channel, double& scale)
{
    return d->send(&Stub::GetAgcScale, in(&GetAgcScaleRequest::set_channel, channel),
                   out(&GetAgcScaleReply::scale, scale));
}

Core::Status TrackClientService::setAgcScale(int channel, double agcScale)
{
    return d->send(&Stub::SetAgcScale, in(&SetAgcScaleRequest::set_channel, channel),
                   in(&SetAgcScaleRequest::set_scale, agcScale));
}

Core::Status TrackClientService::getAgcZero(int channel, double& rssi)
{
    return d->send(&Stub::GetAgcZero, in(&GetAgcZeroRequest::set_channel, channel), out(&GetAgcZeroReply::rssi, rssi));
}

Core::Status TrackClientService::setAgcZero(int channel, double rssi)
{
    return d->send(&Stub::SetAgcZero, in(&SetAgcZeroRequest::set_channel, channel),
                   in(&SetAgcZeroRequest::set_rssi, rssi));
}

Core::Status TrackClientService::getStrobeDelay(int channel, int& delay)
{
    return d->send(&Stub::GetStrobeDelay, in(&GetStrobeDelayRequest::set_channel, channel),
                   out(&GetStrobeDelayReply::delay, delay));
}

Core::Status TrackClientService::setStrobeDelay(int channel, int delay)
{
    return d->send(&Stub::SetStrobeDelay, in(&SetStrobeDelayRequest::set_channel, channel),
                   in(&SetStrobeDelayRequest::set_delay, delay));
}

Core::Status TrackClientService::getSampleDiscard(int channel, SampleDiscard& discard)
{
    return d->send(&Stub::GetSampleDiscard, in(&GetSampleDiscardRequest::set_channel, channel),
                   out(&GetSampleDiscardReply::discard, discard));
}

Core::Status TrackClientService::setSampleDiscard(int channel, SampleDiscard discard)
{
    return d->send(&Stub::SetSampleDiscard, in(&SetSampleDiscardRequest::set_channel, channel),
                   in(&SetSampleDiscardRequest::set_discard, discard));
}

Core::Status TrackClientService::getNoiseBandwidth(int channel, Axis axis, double& bn)
{
    return d->send(&Stub::GetNoiseBandwidth, in(&GetNoiseBandwidthRequest::set_channel, channel),
                   in(&GetNoiseBandwidthRequest::set_axis, axis), out(&GetNoiseBandwidthReply::value, bn));
}

Core::Status TrackClientService::setNoiseBandwidth(int channel, Axis axis, double bn)
{
    return d->send(&Stub::SetNoiseBandwidth, in(&SetNoiseBandwidthRequest::set_channel, channel),
                   in(&SetNoiseBandwidthRequest::set_axis, axis), in(&SetNoiseBandwidthRequest::set_value, bn));
}

Core::Status TrackClientService::getDampingFactor(int channel, Axis axis, double& zeta)
{
    return d->send(&Stub::GetDampingFactor, in(&GetDampingFactorRequest::set_channel, channel),
                   in(&GetDampingFactorRequest::set_axis, axis), out(&GetDampingFactorReply::value, zeta));
}

Core::Status TrackClientService::setDampingFactor(int channel, Axis axis, double zeta)
{
    return d->send(&Stub::SetDampingFactor, in(&SetDampingFactorRequest::set_channel, channel),
                   in(&SetDampingFactorRequest::set_axis, axis), in(&SetDampingFactorRequest::set_value, zeta));
}

Core::Status TrackClientService::getDynamicBwEnable(int channel, bool& enable)
{
    return d->send(&Stub::GetDynamicBwEnable, in(&GetDynamicBwEnableRequest::set_channel, channel),
                   out(&GetDynamicBwEnableReply::enable, enable));
}

Core::Status TrackClientService::setDynamicBnEnable(int channel, bool enable)
{
    return d->send(&Stub::SetDynamicBwEnable, in(&SetDynamicBwEnableRequest::set_channel, channel),
                   in(&SetDynamicBwEnableRequest::set_enable, enable));
}

Core::Status TrackClientService::getDynamicBwGain(double& gain)
{
    return d->send(&Stub::GetDynamicBwGain, out(&GetDynamicBwGainReply::gain, gain));
}

Core::Status TrackClientService::setDynamicBnGain(double gain)
{
    return d->send(&Stub::SetDynamicBwGain, in(&SetDynamicBwGainRequest::set_gain, gain));
}

Core::Status TrackClientService::getDynamicBwThreshold(double& threshold)
{
    return d->send(&Stub::GetDynamicBwThreshold, out(&GetDynamicBwThresholdReply::threshold, threshold));
}

Core::Status TrackClientService::setDynamicBnThreshold(double threshold)
{
    return d->send(&Stub::SetDynamicBwThreshold, in(&SetDynamicBwThresholdRequest::set_threshold, threshold));
}

Core::Status TrackClientService::setDynamicBnThresholdGain(double gain)
{
    return d->send(&Stub::SetDynamicBwThresholdGain, in(&SetDynamicBwThresholdGainRequest::set_gain, gain));
}

// The messages hold the maximum before the minimum; the operations take them the other way round.
Core::Status TrackClientService::getDynamicBwRange(double& min, double& max)
{
    return d->send(&Stub::GetDynamicBwRange, out(&GetDynamicBwRangeReply::bnmin, min),
                   out(&GetDynamicBwRangeReply::bnmax, max));
}

Core::Status TrackClientService::setDynamicBnRange(double min, double max)
{
    return d->send(&Stub::SetDynamicBwRange, in(&SetDynamicBwRangeRequest::set_bnmin, min),
                   in(&SetDynamicBwRangeRequest::set_bnmax, max));
}

Core::Status TrackClientService::setDynamicEstimateFc(double fc)
{
    return d->send(&Stub::SetDynamicBwFilter, in(&SetDynamicBwFilterRequest::set_estimatefc, fc));
}

Core::Status TrackClientService::getDynamicBwSmoothing(int& smoothingFactor)
{
    return d->send(&Stub::GetDynamicBwSmoothing, out(&GetDynamicBwSmoothingReply::smoothingfactor, smoothingFactor));
}

Core::Status TrackClientService::setDynamicEstimateSmoothing(int smoothingFactor)
{
    return d->send(&Stub::SetDynamicBwSmoothing,
                   in(&SetDynamicBwSmoothingRequest::set_smoothingfactor, smoothingFactor));
}

Core::Status TrackClientService::getDynamicBwCurve(double& gain, double& expoMix, double& expoGain)
{
    return d->send(&Stub::GetDynamicBwCurve, out(&GetDynamicBwCurveReply::gain, gain),
                   out(&GetDynamicBwCurveReply::expomix, expoMix), out(&GetDynamicBwCurveReply::expogain, expoGain));
}

Core::Status TrackClientService::setDynamicCurve(double gain, double expoMix, double expoGain)
{
    return d->send(&Stub::SetDynamicBwCurve, in(&SetDynamicBwCurveRequest::set_gain, gain),
                   in(&SetDynamicBwCurveRequest::set_expomix, expoMix),
                   in(&SetDynamicBwCurveRequest::set_expogain, expoGain));
}

Core::Status TrackClientService::getMpc(bool& enable, double& angle)
{
    return d->send(&Stub::GetMpc, out(&GetMpcReply::enable, enable), out(&GetMpcReply::angle, angle));
}

Core::Status TrackClientService::setMpc(bool enable, double angle)
{
    return d->send(&Stub::SetMpc, in(&SetMpcRequest::set_enable, enable), in(&SetMpcRequest::set_angle, angle));
}

Core::Status TrackClientService::getRateMemory(bool& enable, int& timeout, int& filterPeriod)
{
    return d->send(&Stub::GetRateMemory, out(&GetRateMemoryReply::enable, enable),
                   out(&GetRateMemoryReply::timeout, timeout), out(&GetRateMemoryReply::filterperiod, filterPeriod));
}

Core::Status TrackClientService::setRateMemory(bool enable, int32_t timeout, int32_t filterPeriod)
{
    return d->send(&Stub::SetRateMemory, in(&SetRateMemoryRequest::set_enable, enable),
                   in(&SetRateMemoryRequest::set_timeout, timeout),
                   in(&SetRateMemoryRequest::set_filterperiod, filterPeriod));
}

Core::Status TrackClientService::getPositionMemory(bool& enable)
{
    return d->send(&Stub::GetPositionMemory, out(&GetPositionMemoryReply::enable, enable));
}

Core::Status TrackClientService::setPositionMemory(bool enable)
{
    return d->send(&Stub::SetPositionMemory, in(&SetPositionMemoryRequest::set_enable, enable));
}

Core::Status TrackClientService::getAutoRxSelect(bool& enable, double& threshold)
{
    return d->send(&Stub::GetAutoRxSelect, out(&GetAutoRxSelectReply::enable, enable),
                   out(&GetAutoRxSelectReply::threshold, threshold));
}

Core::Status TrackClientService::setAutoRxSelect(bool enable, double threshold)
{
    return d->send(&Stub::SetAutoRxSelect, in(&SetAutoRxSelectRequest::set_enable, enable),
                   in(&SetAutoRxSelectRequest::set_threshold, threshold));
}

Core::Status TrackClientService::getAutoGainSelect(bool& enable)
{
    return d->send(&Stub::GetAutoGainSelect, out(&GetAutoGainSelectReply::enable, enable));
}

Core::Status TrackClientService::setAutoGainSelect(bool enable)
{
    return d->send(&Stub::SetAutoGainSelect, in(&SetAutoGainSelectRequest::set_enable, enable));
}

Core::Status TrackClientService::getAmSourceImpedance(int channel, double& impedance)
{
    return d->send(&Stub::GetAmSourceImpedance, in(&GetAmSourceImpedanceRequest::set_channel, channel),
                   out(&GetAmSourceImpedanceReply::impedance, impedance));
}

Core::Status TrackClientService::setAmSourceImpedance(int channel, double impedance)
{
    return d->send(&Stub::SetAmSourceImpedance, in(&SetAmSourceImpedanceRequest::set_channel, channel),
                   in(&SetAmSourceImpedanceRequest::set_impedance, impedance));
}

Core::Status TrackClientService::getAmOffsetVoltage(int channel, double& offset)
{
    return d->send(&Stub::GetAmOffsetVoltage, in(&GetAmOffsetVoltageRequest::set_channel, channel),
                   out(&GetAmOffsetVoltageReply::offset, offset));
}

Core::Status TrackClientService::setAmOffsetVoltage(int channel, double offset)
{
    return d->send(&Stub::SetAmOffsetVoltage, in(&SetAmOffsetVoltageRequest::set_channel, channel),
                   in(&SetAmOffsetVoltageRequest::set_offset, offset));
}

Core::Status TrackClientService::getAgcSourceImpedance(int channel, double& impedance)
{
    return d->send(&Stub::GetAgcSourceImpedance, in(&GetAgcSourceImpedanceRequest::set_channel, channel),
                   out(&GetAgcSourceImpedanceReply::impedance, impedance));
}

Core::Status TrackClientService::setAgcSourceImpedance(int channel, double impedance)
{
    return d->send(&Stub::SetAgcSourceImpedance, in(&SetAgcSourceImpedanceRequest::set_channel, channel),
                   in(&SetAgcSourceImpedanceRequest::set_impedance, impedance));
}

Core::Status TrackClientService::getAgcOffsetVoltage(int channel, double& offset)
{
    return d->send(&Stub::GetAgcOffsetVoltage, in(&GetAgcOffsetVoltageRequest::set_channel, channel),
                   out(&GetAgcOffsetVoltageReply::offset, offset));
}

Core::Status TrackClientService::setAgcOffsetVoltage(int channel, double offset)
{
    return d->send(&Stub::SetAgcOffsetVoltage, in(&SetAgcOffsetVoltageRequest::set_channel, channel),
                   in(&SetAgcOffsetVoltageRequest::set_offset, offset));
}

Core::Status TrackClientService::setErrorFilterEnable(bool enable)
{
    return d->send(&Stub::SetErrorFilterEnable, in(&SetErrorFilterEnableRequest::set_enable, enable));
}

Core::Status TrackClientService::setErrorFilterFrequency(double freq)
{
    return d->send(&Stub::SetErrorFilterFrequency, in(&SetErrorFilterFreqRequest::set_frequency, freq));
}

Core::Status TrackClientService::getErrorFilterLength(int& length)
{
    return d->send(&Stub::GetErrorFilterLength, out(&GetErrorFilterLengthReply::length, length));
}

Core::Status TrackClientService::setErrorFilterLength(int length)
{
    return d->send(&Stub::SetErrorFilterLength, in(&SetErrorFilterLengthRequest::set_length, length));
}

Core::Status TrackClientService::getScmHighPassFilterEnable(bool& enable)
{
    return d->send(&Stub::GetScmHighPassFilterEnable, out(&GetScmHighPassFilterEnableReply::enable, enable));
}

Core::Status TrackClientService::setScmHighPassFilterEnable(bool enable)
{
    return d->send(&Stub::SetScmHighPassFilterEnable, in(&SetScmHighPassFilterEnableRequest::set_enable, enable));
}

Core::Status TrackClientService::getLoopUpdateRate(int& rate)
{
    return d->send(&Stub::GetLoopUpdateRate, out(&GetLoopUpdateRateReply::rate, rate));
}

Core::Status TrackClientService::setLoopUpdateRate(int rate)
{
    return d->send(&Stub::SetLoopUpdateRate, in(&SetLoopUpdateRateRequest::set_rate, rate));
}

// Dispatches on the type alone: the member that belongs to it is read through its accessor, so
// a missing or different member reads as defaults. Types without a signal are left to a
// later read of the value.
void TrackClientService::onEvent(Event event)
{
    switch (event.type()) {
    case Event::AgcScaleChanged:
        emit onAgcScaleChanged(event.agcscale().channel(), event.agcscale().scale());
        break;
    case Event::NoiseBandwidthChanged:
        emit onNoiseBandwidthChanged(event.noisebandwidth().channel(), event.noisebandwidth().axis(),
                                     event.noisebandwidth().value());
        break;
    case Event::DampingFactorChanged:
        emit onDampingFactorChanged(event.dampingfactor().channel(), event.dampingfactor().axis(),
                                    event.dampingfactor().value());
        break;
    case Event::DynamicBwEnableChanged:
        emit onDynamicBwEnableChanged(event.dynbwenable().enable());
        break;
    case Event::DynamicBwGainChanged:
        emit onDynamicBwGainChanged(event.dynbwgain().gain());
        break;
    case Event::DynamicBwThresholdChanged:
        emit onDynamicBwThresholdChanged(event.dynbwthreshold().threshold());
        break;
    case Event::DynamicBwThresholdGainChanged:
        emit onDynamicBwThresholdGainChanged(event.dynbwthresholdgain().gain());
        break;
    case Event::DynamicBwRangeChanged:
        emit onDynamicBwRangeChanged(event.dynbwrange().bnmin(), event.dynbwrange().bnmax());
        break;
    case Event::DynamicBwFilterChanged:
        emit onDynamicBwEstimateFcChanged(event.dynbwfilter().estimatefc());
        break;
    case Event::MpcChanged:
        emit onMpcChanged(event.mpc().enable(), event.mpc().angle());
        break;
    case Event::RateMemoryChanged:
        emit onRateMemoryChanged(event.ratememory().enable(), event.ratememory().timeout(),
                                 event.ratememory().filterperiod());
        break;
    case Event::PositionMemoryChanged:
        emit onPositionMemoryChanged(event.positionmemory().enable());
        break;
    case Event::AutoRxSelectChanged:
        emit onAutoRxSelectChanged(event.autorxselect().enable(), event.autorxselect().threshold());
        break;
    case Event::AutoGainSelectChanged:
        emit onAutoGainSelectChanged(event.autogainselect().enable());
        break;
    case Event::EnableChanged:
        emit onEnableChanged(event.enable().channel(), event.enable().enable());
        break;
    case Event::NameChanged:
        emit onNameChanged(event.name().channel(), QString::fromUtf8(event.name().name()));
        break;
    case Event::FrequencyChanged:
        emit onFrequencyChanged(event.frequency().channel(), event.frequency().frequency());
        break;
    case Event::AutoRxEnableChanged:
        emit onAutoRxEnableChanged(event.autorxenable().channel(), event.autorxenable().enable());
        break;
    case Event::AgcZeroChanged:
        emit onAgcZeroChanged(event.agczero().channel(), event.agczero().rssi());
        break;
    case Event::AmImpedanceChanged:
        emit onAmSourceImpedanceChanged(event.amimpedance().channel(), event.amimpedance().impedance());
        break;
    case Event::AmOffsetChanged:
        emit onAmOffsetVoltageChanged(event.amoffset().channel(), event.amoffset().offset());
        break;
    case Event::AgcImpedanceChanged:
        emit onAgcSourceImpedanceChanged(event.agcimpedance().channel(), event.agcimpedance().impedance());
        break;
    case Event::AgcOffsetChanged:
        emit onAgcOffsetVoltageChanged(event.agcoffset().channel(), event.agcoffset().offset());
        break;
    case Event::loopUpdateRateChanged:
        emit onLoopUpdateRateChanged(event.loopupdaterate().rate());
        break;
    case Event::GainChanged:
        emit onGainChanged(event.gain().band(), event.gain().mode());
        break;
    case Event::RssiZeroModeChanged:
        emit onRssiZeroModeChanged(event.rssizeromode().mode());
        break;
    case Event::RssiZeroChanged:
        emit onRssiZeroChanged(event.rssizero().channel(), event.rssizero().gainmode(), event.rssizero().zero());
        break;
    default:
        break;
    }
}

} // namespace Zelvorin
