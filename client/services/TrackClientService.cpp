/*
 * Turns each getter and setter of the tracking service into one gRPC call, and each event type it
 * knows into a Qt signal. An operation names a stub method and lists its fields with in() and
 * out(), which build small descriptors: fill() writes the request and take() reads the reply.
 * TrackClientServicePrivate::send() runs the fills, hands the request to the stub and leaves the
 * takes to a callback. Events come the other way: the stream started by startAsyncStreams() passes
 * each message to onEvent(). Both paths use the one stub, which gets its channel from
 * setChannel().
 */
#include "services/TrackClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "track.grpc.pb.h"

namespace Zelvorin {

namespace TrackRpc = Norvex::Track;
using TrackStub = TrackRpc::GrpcService::Stub;
using TrackEventStream = Grpc::AsyncClientStream<TrackRpc::EventRequest, TrackRpc::Event>;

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
    // The generated setter settles Value, so this one template serves numbers, flags and enums
    // alike.
    void (Request::*set)(Value);
    Value value;

    void fill(Request& request) const { (request.*set)(value); }
    // Does nothing, since an input has no part in the reply. It has to exist because send() calls
    // both fill() and take() on each field without asking which kind it is, and it is a template
    // so that the struct need not know the reply type.
    template <class Reply>
    void take(const Reply&) const
    {
    }
};

// Text goes out as UTF-8.
template <class Request>
struct TextIn
{
    // Points at the mutable_ accessor instead of a setter, because protobuf's string setters are
    // not one plain function taking one value, which is what In needs.
    std::string* (Request::*field)();
    QString text;

    // The conversion goes by length and not by a terminating null, so a null character inside the
    // text is kept.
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
    // The descriptor owns its list, so it does not depend on the caller's variable while the
    // request is being filled.
    QList<int32_t> channels;

    void fill(Request& request) const
    {
        // Add() appends, so [3, 1, 3] goes out as 3, 1, 3, and the request is new in send(), so
        // nothing stands in front of them. With an empty list the loop does not run and the
        // request goes out without channels. As fill() is const, the loop reads the list without
        // detaching a copy of it.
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
    // Refers straight to the caller's variable, so an Out must not outlive the operation that
    // built it.
    Value& target;

    // The mirror of In::take(): an output adds nothing to the request, but send() still calls
    // fill() on it.
    template <class Request>
    void fill(Request&) const
    {
    }
    // Overwrites the target even when the reply left the field unset, as the getter then returns
    // the field's default. When the stub does not run the callback, this line is not reached and
    // the caller's variable keeps its old value.
    void take(const Reply& reply) const { target = (reply.*get)(); }
};

template <class Reply>
struct TextOut
{
    // Generated string getters return a const reference, and this signature is what leads out() to
    // TextOut.
    const std::string& (Reply::*get)() const;
    QString& target;

    template <class Request>
    void fill(Request&) const
    {
    }
    // Bytes that are not valid UTF-8 become replacement characters; the conversion does not report
    // an error.
    void take(const Reply& reply) const { target = QString::fromUtf8((reply.*get)()); }
};

// Chosen when the member pointer is a setter returning void. For a setter taking double, an int
// argument 2 gives Value = double and is stored as 2.0. If the argument took part in the deduction
// as well, int and double would clash and the call would not compile.
template <class Request, class Value>
In<Request, Value> in(void (Request::*set)(Value), typename Exactly<Value>::Type value)
{
    return {set, value};
}

// Chosen when the accessor returns std::string*, so callers write text fields with the same in()
// as numbers. The return type of the member pointer alone separates the three in() overloads.
template <class Request>
TextIn<Request> in(std::string* (Request::*field)(), const QString& text)
{
    return {field, text};
}

template <class Request>
ChannelsIn<Request> in(google::protobuf::RepeatedField<int32_t>* (Request::*field)(), QList<int32_t> channels)
{
    // The list came in by value and is moved on, so a caller that passes std::move(channels) hands
    // its list over without copying the elements.
    return {field, std::move(channels)};
}

// Value is deduced from the getter and from the variable, so both types must be the same: a double
// getter needs a double variable, and a float one stops the build. This is stricter than in(),
// because a reference cannot bind to a converted value.
template <class Reply, class Value>
Out<Reply, Value> out(Value (Reply::*get)() const, Value& target)
{
    return {get, target};
}

// For a string getter the general out() drops out, since it would deduce const std::string& from
// the getter but QString from the variable. Only this overload is left.
template <class Reply>
TextOut<Reply> out(const std::string& (Reply::*get)() const, QString& target)
{
    return {get, target};
}

} // namespace

// The state behind TrackClientService::d. It is defined here so that users of the header need not
// include the generated gRPC service code. The unary operations reach the stub through send(),
// while the stream methods use the members directly.
struct TrackClientServicePrivate
{
    explicit TrackClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    // Every operation is one unary call described by its request and reply fields; the call
    // rule of the stub decides the result and when the out-parameters are written.
    template <class Request, class Reply, class... Fields>
    Core::Status send(ClientStub<TrackRpc::GrpcService>::UnaryMethod<Request, Reply> method,
                      const Fields&... fields) const
    {
        // A new message for each call, so no field of an earlier operation can slip into this one.
        // The fold runs fill() from left to right in the order the fields are listed. An operation
        // with only out() fields, such as getChannelCount(), sends the message just as it was
        // constructed.
        Request request;
        (fields.fill(request), ...);
        // The callback holds the descriptors by reference. They are temporaries of the calling
        // operation and end with its return statement, so the callback has to run before call()
        // returns and must not be stored for later. Reply fields are written from left to right,
        // too.
        return stub.call(method, request, [&fields...](const Reply& reply) { (fields.take(reply), ...); });
    }

    Common::ServiceManager* manager;
    // Shared by the unary operations and by the factory that opens the event stream.
    ClientStub<TrackRpc::GrpcService> stub;
    // Declared after the stub, so it stops before the stub it reads through is gone.
    std::unique_ptr<TrackEventStream> eventStream;
};

TrackClientService::TrackClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    // Qt copies signal arguments through its meta-type system when a connection is queued, for
    // instance to a receiver in another thread. Registering the protobuf types here, before the
    // service can emit anything, lets them travel that way.
    qRegisterMetaType<TrackRpc::Event>();
    qRegisterMetaType<GainBand>();
    qRegisterMetaType<GainMode>();
    // The other methods use d without checking it, so it has to be set before the constructor
    // ends.
    d = std::make_unique<TrackClientServicePrivate>(manager);
}

// Defaulted here and not in the header, because deleting TrackClientServicePrivate through the
// unique_ptr needs its full definition. Destroying d also destroys an event stream that is still
// held.
TrackClientService::~TrackClientService() = default;

void TrackClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    // The stub takes over this reference to the channel, together with what the base class returns
    // from watch(). Operations and the stream go through the stub, so this call comes before them.
    d->stub.setChannel(std::move(channel), watch());
}

void TrackClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    // The stream is kept in d->eventStream, the same slot that stopAsyncStreams() clears up. The
    // handler captures this, so the stream must not deliver events once the service is gone. It
    // calls onEvent() directly and not through a queued connection, so the signals are emitted on
    // whichever thread runs the handler.
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&TrackStub::AsyncGetEvents),
        [this](TrackRpc::Event& event) { onEvent(event); }, QStringLiteral("Track Event"));
}

void TrackClientService::stopAsyncStreams()
{
    // Passes the same slot that startAsyncStreams() filled, so the two calls work as a pair. The
    // stub and its channel are not touched, and unary operations do not depend on the stream.
    stopStream(d->eventStream);
}

Core::Status TrackClientService::getChannelCount(int& count)
{
    // send() takes the request and reply types from the stub method. A getter or setter belonging
    // to another message therefore fails to compile, which catches most slips when an operation is
    // copied to make a new one.
    return d->send(&TrackStub::GetChannelCount, out(&TrackRpc::GetChannelCountReply::count, count));
}

// Neither a getter nor a signal of this class reports the active channel, so a caller that needs
// it later has to remember what it set.
Core::Status TrackClientService::setActiveChannel(int channel)
{
    return d->send(&TrackStub::SetActiveChannel, in(&TrackRpc::SetActiveChannelRequest::set_channel, channel));
}

Core::Status TrackClientService::getRssiZeroMode(TrackRpc::RssiZeroMode& mode)
{
    return d->send(&TrackStub::GetRssiZeroMode, out(&TrackRpc::GetRssiZeroModeReply::mode, mode));
}

Core::Status TrackClientService::setRssiZeroMode(TrackRpc::RssiZeroMode mode)
{
    return d->send(&TrackStub::SetRssiZeroMode, in(&TrackRpc::SetRssiZeroModeRequest::set_mode, mode));
}

// The zero is looked up by channel and gain mode together, so one channel is asked about once for
// each mode of interest. protobuf writes accessor names in lower case, which is why the setter is
// set_gainmode.
Core::Status TrackClientService::getRssiZero(int channel, GainMode gainMode, double& zero)
{
    return d->send(&TrackStub::GetRssiZero, in(&TrackRpc::GetRssiZeroRequest::set_channel, channel),
                   in(&TrackRpc::GetRssiZeroRequest::set_gainmode, gainMode),
                   out(&TrackRpc::GetRssiZeroReply::zero, zero));
}

Core::Status TrackClientService::zeroRssi(QList<int32_t> channels)
{
    // mutable_channel returns a repeated field, so in() picks ChannelsIn and the whole list goes
    // out in one call, not one call for each channel. The single Status answers for the list as a
    // whole.
    return d->send(&TrackStub::ZeroRssi, in(&TrackRpc::ZeroRssiRequest::mutable_channel, std::move(channels)));
}

Core::Status TrackClientService::clearRssiZero(QList<int32_t> channels)
{
    return d->send(&TrackStub::ClearRssiZero,
                   in(&TrackRpc::ClearRssiZeroRequest::mutable_channel, std::move(channels)));
}

// Gain is addressed by band and not by channel, unlike most of the per-channel settings below.
Core::Status TrackClientService::getGain(GainBand band, GainMode& mode)
{
    return d->send(&TrackStub::GetGain, in(&TrackRpc::GetGainRequest::set_band, band),
                   out(&TrackRpc::GetGainReply::mode, mode));
}

Core::Status TrackClientService::setGain(GainBand band, GainMode mode)
{
    return d->send(&TrackStub::SetGain, in(&TrackRpc::SetGainRequest::set_band, band),
                   in(&TrackRpc::SetGainRequest::set_mode, mode));
}

Core::Status TrackClientService::getEnable(int channel, bool& enable)
{
    return d->send(&TrackStub::GetEnable, in(&TrackRpc::GetEnableRequest::set_channel, channel),
                   out(&TrackRpc::GetEnableReply::enable, enable));
}

Core::Status TrackClientService::setEnable(int channel, bool enable)
{
    return d->send(&TrackStub::SetEnable, in(&TrackRpc::SetEnableRequest::set_channel, channel),
                   in(&TrackRpc::SetEnableRequest::set_enable, enable));
}

Core::Status TrackClientService::getName(int channel, QString& name)
{
    return d->send(&TrackStub::GetName, in(&TrackRpc::GetNameRequest::set_channel, channel),
                   out(&TrackRpc::GetNameReply::name, name));
}

Core::Status TrackClientService::setName(int channel, QString name)
{
    // mutable_name returns std::string*, so in() picks TextIn and the name goes out as UTF-8.
    // getName() decodes it the same way, so text outside ASCII survives the round trip.
    return d->send(&TrackStub::SetName, in(&TrackRpc::SetNameRequest::set_channel, channel),
                   in(&TrackRpc::SetNameRequest::mutable_name, name));
}

Core::Status TrackClientService::getInputType(int channel, TrackRpc::InputType& type)
{
    return d->send(&TrackStub::GetInputType, in(&TrackRpc::GetInputTypeRequest::set_channel, channel),
                   out(&TrackRpc::GetInputTypeReply::type, type));
}

Core::Status TrackClientService::setInputType(int channel, TrackRpc::InputType type)
{
    return d->send(&TrackStub::SetInputType, in(&TrackRpc::SetInputTypeRequest::set_channel, channel),
                   in(&TrackRpc::SetInputTypeRequest::set_type, type));
}

// onEvent() has no case for the source, so a change made by another client shows up only when this
// is called again. The same holds for the input type.
Core::Status TrackClientService::getSource(int channel, TrackRpc::Source& source)
{
    return d->send(&TrackStub::GetSource, in(&TrackRpc::GetSourceRequest::set_channel, channel),
                   out(&TrackRpc::GetSourceReply::source, source));
}

Core::Status TrackClientService::setSource(int channel, TrackRpc::Source source)
{
    return d->send(&TrackStub::SetSource, in(&TrackRpc::SetSourceRequest::set_channel, channel),
                   in(&TrackRpc::SetSourceRequest::set_source, source));
}

Core::Status TrackClientService::getFrequency(int channel, double& frequency)
{
    return d->send(&TrackStub::GetFrequency, in(&TrackRpc::GetFrequencyRequest::set_channel, channel),
                   out(&TrackRpc::GetFrequencyReply::frequency, frequency));
}

Core::Status TrackClientService::setFrequency(int channel, double frequency)
{
    return d->send(&TrackStub::SetFrequency, in(&TrackRpc::SetFrequencyRequest::set_channel, channel),
                   in(&TrackRpc::SetFrequencyRequest::set_frequency, frequency));
}

// The reply spells its field "threhold"; the request spells it right.
Core::Status TrackClientService::getSaturationThreshold(int channel, double& threshold)
{
    return d->send(&TrackStub::GetSaturationThreshold,
                   in(&TrackRpc::GetSaturationThresholdRequest::set_channel, channel),
                   out(&TrackRpc::GetSaturationThresholdReply::threhold, threshold));
}

Core::Status TrackClientService::setSaturationThreshold(int channel, double threshold)
{
    return d->send(&TrackStub::SetSaturationThreshold,
                   in(&TrackRpc::SetSaturationThresholdRequest::set_channel, channel),
                   in(&TrackRpc::SetSaturationThresholdRequest::set_threshold, threshold));
}

Core::Status TrackClientService::getAutoRxEnable(int channel, bool& enable)
{
    return d->send(&TrackStub::GetAutoRxEnable, in(&TrackRpc::GetAutoRxEnableRequest::set_channel, channel),
                   out(&TrackRpc::GetAutoRxEnableReply::enable, enable));
}

Core::Status TrackClientService::setAutoRxEnable(int channel, bool enable)
{
    return d->send(&TrackStub::SetAutoRxEnable, in(&TrackRpc::SetAutoRxEnableRequest::set_channel, channel),
                   in(&TrackRpc::SetAutoRxEnableRequest::set_enable, enable));
}

Core::Status TrackClientService::getAcquireThreshold(int channel, double& threshold)
{
    return d->send(&TrackStub::GetAcquireThreshold, in(&TrackRpc::GetAcquireThresholdRequest::set_channel, channel),
                   out(&TrackRpc::GetAcquireThresholdReply::threshold, threshold));
}

// Threshold and hysteresis are written by separate calls. A caller changing both passes through a
// state with one new and one old value, and if the second call fails, that state stays.
Core::Status TrackClientService::setAcquireThreshold(int channel, double threshold)
{
    return d->send(&TrackStub::SetAcquireThreshold, in(&TrackRpc::SetAcquireThresholdRequest::set_channel, channel),
                   in(&TrackRpc::SetAcquireThresholdRequest::set_threshold, threshold));
}

Core::Status TrackClientService::getAcquireHysteresis(int channel, double& hysteresis)
{
    return d->send(&TrackStub::GetAcquireHysteresis, in(&TrackRpc::GetAcquireHysteresisRequest::set_channel, channel),
                   out(&TrackRpc::GetAcquireHysteresisReply::hysteresis, hysteresis));
}

Core::Status TrackClientService::setAcquireHysteresis(int channel, double hysteresis)
{
    return d->send(&TrackStub::SetAcquireHysteresis, in(&TrackRpc::SetAcquireHysteresisRequest::set_channel, channel),
                   in(&TrackRpc::SetAcquireHysteresisRequest::set_hysteresis, hysteresis));
}

Core::Status TrackClientService::getAgcScale(int channel, double& scale)
{
    return d->send(&TrackStub::GetAgcScale, in(&TrackRpc::GetAgcScaleRequest::set_channel, channel),
                   out(&TrackRpc::GetAgcScaleReply::scale, scale));
}

Core::Status TrackClientService::setAgcScale(int channel, double agcScale)
{
    return d->send(&TrackStub::SetAgcScale, in(&TrackRpc::SetAgcScaleRequest::set_channel, channel),
                   in(&TrackRpc::SetAgcScaleRequest::set_scale, agcScale));
}

// The value travels in a field called rssi, both here and in the AgcZeroChanged event; the scale
// that goes with it has its own pair of calls.
Core::Status TrackClientService::getAgcZero(int channel, double& rssi)
{
    return d->send(&TrackStub::GetAgcZero, in(&TrackRpc::GetAgcZeroRequest::set_channel, channel),
                   out(&TrackRpc::GetAgcZeroReply::rssi, rssi));
}

Core::Status TrackClientService::setAgcZero(int channel, double rssi)
{
    return d->send(&TrackStub::SetAgcZero, in(&TrackRpc::SetAgcZeroRequest::set_channel, channel),
                   in(&TrackRpc::SetAgcZeroRequest::set_rssi, rssi));
}

Core::Status TrackClientService::getStrobeDelay(int channel, int& delay)
{
    return d->send(&TrackStub::GetStrobeDelay, in(&TrackRpc::GetStrobeDelayRequest::set_channel, channel),
                   out(&TrackRpc::GetStrobeDelayReply::delay, delay));
}

// The delay is a whole number and is sent as given; no unit is applied or converted here.
Core::Status TrackClientService::setStrobeDelay(int channel, int delay)
{
    return d->send(&TrackStub::SetStrobeDelay, in(&TrackRpc::SetStrobeDelayRequest::set_channel, channel),
                   in(&TrackRpc::SetStrobeDelayRequest::set_delay, delay));
}

Core::Status TrackClientService::getSampleDiscard(int channel, TrackRpc::SampleDiscard& discard)
{
    return d->send(&TrackStub::GetSampleDiscard, in(&TrackRpc::GetSampleDiscardRequest::set_channel, channel),
                   out(&TrackRpc::GetSampleDiscardReply::discard, discard));
}

Core::Status TrackClientService::setSampleDiscard(int channel, TrackRpc::SampleDiscard discard)
{
    return d->send(&TrackStub::SetSampleDiscard, in(&TrackRpc::SetSampleDiscardRequest::set_channel, channel),
                   in(&TrackRpc::SetSampleDiscardRequest::set_discard, discard));
}

// Channel and axis together pick the value, so each axis of a channel is read by its own call. The
// message calls the result just value, as the damping factor messages do, and only the stub method
// tells the two apart.
Core::Status TrackClientService::getNoiseBandwidth(int channel, Axis axis, double& bn)
{
    return d->send(&TrackStub::GetNoiseBandwidth, in(&TrackRpc::GetNoiseBandwidthRequest::set_channel, channel),
                   in(&TrackRpc::GetNoiseBandwidthRequest::set_axis, axis),
                   out(&TrackRpc::GetNoiseBandwidthReply::value, bn));
}

Core::Status TrackClientService::setNoiseBandwidth(int channel, Axis axis, double bn)
{
    return d->send(&TrackStub::SetNoiseBandwidth, in(&TrackRpc::SetNoiseBandwidthRequest::set_channel, channel),
                   in(&TrackRpc::SetNoiseBandwidthRequest::set_axis, axis),
                   in(&TrackRpc::SetNoiseBandwidthRequest::set_value, bn));
}

Core::Status TrackClientService::getDampingFactor(int channel, Axis axis, double& zeta)
{
    return d->send(&TrackStub::GetDampingFactor, in(&TrackRpc::GetDampingFactorRequest::set_channel, channel),
                   in(&TrackRpc::GetDampingFactorRequest::set_axis, axis),
                   out(&TrackRpc::GetDampingFactorReply::value, zeta));
}

// Sets one axis of one channel. To give two axes the same factor a caller needs two calls, each
// with its own Status to check.
Core::Status TrackClientService::setDampingFactor(int channel, Axis axis, double zeta)
{
    return d->send(&TrackStub::SetDampingFactor, in(&TrackRpc::SetDampingFactorRequest::set_channel, channel),
                   in(&TrackRpc::SetDampingFactorRequest::set_axis, axis),
                   in(&TrackRpc::SetDampingFactorRequest::set_value, zeta));
}

Core::Status TrackClientService::getDynamicBwEnable(int channel, bool& enable)
{
    return d->send(&TrackStub::GetDynamicBwEnable, in(&TrackRpc::GetDynamicBwEnableRequest::set_channel, channel),
                   out(&TrackRpc::GetDynamicBwEnableReply::enable, enable));
}

// The counterpart of getDynamicBwEnable(): the slot says Bn where the getter and the RPC say Bw.
// The same difference runs through the setters for gain, threshold and range.
Core::Status TrackClientService::setDynamicBnEnable(int channel, bool enable)
{
    return d->send(&TrackStub::SetDynamicBwEnable, in(&TrackRpc::SetDynamicBwEnableRequest::set_channel, channel),
                   in(&TrackRpc::SetDynamicBwEnableRequest::set_enable, enable));
}

// Takes no channel, unlike the enable flag above, so there is one gain to read and not one for
// each channel.
Core::Status TrackClientService::getDynamicBwGain(double& gain)
{
    return d->send(&TrackStub::GetDynamicBwGain, out(&TrackRpc::GetDynamicBwGainReply::gain, gain));
}

Core::Status TrackClientService::setDynamicBnGain(double gain)
{
    return d->send(&TrackStub::SetDynamicBwGain, in(&TrackRpc::SetDynamicBwGainRequest::set_gain, gain));
}

Core::Status TrackClientService::getDynamicBwThreshold(double& threshold)
{
    return d->send(&TrackStub::GetDynamicBwThreshold, out(&TrackRpc::GetDynamicBwThresholdReply::threshold, threshold));
}

Core::Status TrackClientService::setDynamicBnThreshold(double threshold)
{
    return d->send(&TrackStub::SetDynamicBwThreshold,
                   in(&TrackRpc::SetDynamicBwThresholdRequest::set_threshold, threshold));
}

// This class has no getter for the threshold gain. The value comes back only through
// onDynamicBwThresholdGainChanged().
Core::Status TrackClientService::setDynamicBnThresholdGain(double gain)
{
    return d->send(&TrackStub::SetDynamicBwThresholdGain,
                   in(&TrackRpc::SetDynamicBwThresholdGainRequest::set_gain, gain));
}

// The messages hold the maximum before the minimum; the operations take them the other way round.
Core::Status TrackClientService::getDynamicBwRange(double& min, double& max)
{
    // Each variable is tied to its accessor by name, so the order of the fields in the message
    // does not matter. Keep bnmin with min and bnmax with max: both are double, so the compiler
    // would accept them swapped.
    return d->send(&TrackStub::GetDynamicBwRange, out(&TrackRpc::GetDynamicBwRangeReply::bnmin, min),
                   out(&TrackRpc::GetDynamicBwRangeReply::bnmax, max));
}

Core::Status TrackClientService::setDynamicBnRange(double min, double max)
{
    // Both limits go out together, and min is not compared with max here. A call with 1.0 and 5.0
    // sets bnmin to 1.0 and bnmax to 5.0; to move one limit only, read the other with
    // getDynamicBwRange() and pass it back.
    return d->send(&TrackStub::SetDynamicBwRange, in(&TrackRpc::SetDynamicBwRangeRequest::set_bnmin, min),
                   in(&TrackRpc::SetDynamicBwRangeRequest::set_bnmax, max));
}

// Goes out through the RPC named SetDynamicBwFilter. There is no getter for it in this class; a
// change is reported by the DynamicBwFilterChanged event, which onEvent() turns into
// onDynamicBwEstimateFcChanged().
Core::Status TrackClientService::setDynamicEstimateFc(double fc)
{
    return d->send(&TrackStub::SetDynamicBwFilter, in(&TrackRpc::SetDynamicBwFilterRequest::set_estimatefc, fc));
}

Core::Status TrackClientService::getDynamicBwSmoothing(int& smoothingFactor)
{
    return d->send(&TrackStub::GetDynamicBwSmoothing,
                   out(&TrackRpc::GetDynamicBwSmoothingReply::smoothingfactor, smoothingFactor));
}

// Writes what getDynamicBwSmoothing() reads, in spite of the different name. No signal reports it,
// so another client's change is seen only by reading again.
Core::Status TrackClientService::setDynamicEstimateSmoothing(int smoothingFactor)
{
    return d->send(&TrackStub::SetDynamicBwSmoothing,
                   in(&TrackRpc::SetDynamicBwSmoothingRequest::set_smoothingfactor, smoothingFactor));
}

Core::Status TrackClientService::getDynamicBwCurve(double& gain, double& expoMix, double& expoGain)
{
    return d->send(&TrackStub::GetDynamicBwCurve, out(&TrackRpc::GetDynamicBwCurveReply::gain, gain),
                   out(&TrackRpc::GetDynamicBwCurveReply::expomix, expoMix),
                   out(&TrackRpc::GetDynamicBwCurveReply::expogain, expoGain));
}

// The three values are sent as one set. To change only expoMix, read all three with
// getDynamicBwCurve() first and send the other two back unchanged. They are all double, so mind
// the argument order.
Core::Status TrackClientService::setDynamicCurve(double gain, double expoMix, double expoGain)
{
    return d->send(&TrackStub::SetDynamicBwCurve, in(&TrackRpc::SetDynamicBwCurveRequest::set_gain, gain),
                   in(&TrackRpc::SetDynamicBwCurveRequest::set_expomix, expoMix),
                   in(&TrackRpc::SetDynamicBwCurveRequest::set_expogain, expoGain));
}

Core::Status TrackClientService::getMpc(bool& enable, double& angle)
{
    return d->send(&TrackStub::GetMpc, out(&TrackRpc::GetMpcReply::enable, enable),
                   out(&TrackRpc::GetMpcReply::angle, angle));
}

// The flag and the angle always go out together, so switching the flag alone still needs the
// current angle from getMpc().
Core::Status TrackClientService::setMpc(bool enable, double angle)
{
    return d->send(&TrackStub::SetMpc, in(&TrackRpc::SetMpcRequest::set_enable, enable),
                   in(&TrackRpc::SetMpcRequest::set_angle, angle));
}

Core::Status TrackClientService::getRateMemory(bool& enable, int& timeout, int& filterPeriod)
{
    return d->send(&TrackStub::GetRateMemory, out(&TrackRpc::GetRateMemoryReply::enable, enable),
                   out(&TrackRpc::GetRateMemoryReply::timeout, timeout),
                   out(&TrackRpc::GetRateMemoryReply::filterperiod, filterPeriod));
}

// Replaces all three values at once. Turning the memory off with zeros for the rest would also
// send those zeros as the new timeout and filter period.
Core::Status TrackClientService::setRateMemory(bool enable, int32_t timeout, int32_t filterPeriod)
{
    return d->send(&TrackStub::SetRateMemory, in(&TrackRpc::SetRateMemoryRequest::set_enable, enable),
                   in(&TrackRpc::SetRateMemoryRequest::set_timeout, timeout),
                   in(&TrackRpc::SetRateMemoryRequest::set_filterperiod, filterPeriod));
}

Core::Status TrackClientService::getPositionMemory(bool& enable)
{
    return d->send(&TrackStub::GetPositionMemory, out(&TrackRpc::GetPositionMemoryReply::enable, enable));
}

Core::Status TrackClientService::setPositionMemory(bool enable)
{
    return d->send(&TrackStub::SetPositionMemory, in(&TrackRpc::SetPositionMemoryRequest::set_enable, enable));
}

Core::Status TrackClientService::getAutoRxSelect(bool& enable, double& threshold)
{
    return d->send(&TrackStub::GetAutoRxSelect, out(&TrackRpc::GetAutoRxSelectReply::enable, enable),
                   out(&TrackRpc::GetAutoRxSelectReply::threshold, threshold));
}

// Flag and threshold are again one request, unlike setAutoRxEnable() and the other per-channel
// setters, which write one value each.
Core::Status TrackClientService::setAutoRxSelect(bool enable, double threshold)
{
    return d->send(&TrackStub::SetAutoRxSelect, in(&TrackRpc::SetAutoRxSelectRequest::set_enable, enable),
                   in(&TrackRpc::SetAutoRxSelectRequest::set_threshold, threshold));
}

Core::Status TrackClientService::getAutoGainSelect(bool& enable)
{
    return d->send(&TrackStub::GetAutoGainSelect, out(&TrackRpc::GetAutoGainSelectReply::enable, enable));
}

Core::Status TrackClientService::setAutoGainSelect(bool enable)
{
    return d->send(&TrackStub::SetAutoGainSelect, in(&TrackRpc::SetAutoGainSelectRequest::set_enable, enable));
}

// Impedance and offset voltage are read by separate calls, for AM here and for AGC below. A change
// on the controller between two calls can therefore give values from different moments.
Core::Status TrackClientService::getAmSourceImpedance(int channel, double& impedance)
{
    return d->send(&TrackStub::GetAmSourceImpedance, in(&TrackRpc::GetAmSourceImpedanceRequest::set_channel, channel),
                   out(&TrackRpc::GetAmSourceImpedanceReply::impedance, impedance));
}

Core::Status TrackClientService::setAmSourceImpedance(int channel, double impedance)
{
    return d->send(&TrackStub::SetAmSourceImpedance, in(&TrackRpc::SetAmSourceImpedanceRequest::set_channel, channel),
                   in(&TrackRpc::SetAmSourceImpedanceRequest::set_impedance, impedance));
}

Core::Status TrackClientService::getAmOffsetVoltage(int channel, double& offset)
{
    return d->send(&TrackStub::GetAmOffsetVoltage, in(&TrackRpc::GetAmOffsetVoltageRequest::set_channel, channel),
                   out(&TrackRpc::GetAmOffsetVoltageReply::offset, offset));
}

Core::Status TrackClientService::setAmOffsetVoltage(int channel, double offset)
{
    return d->send(&TrackStub::SetAmOffsetVoltage, in(&TrackRpc::SetAmOffsetVoltageRequest::set_channel, channel),
                   in(&TrackRpc::SetAmOffsetVoltageRequest::set_offset, offset));
}

Core::Status TrackClientService::getAgcSourceImpedance(int channel, double& impedance)
{
    return d->send(&TrackStub::GetAgcSourceImpedance, in(&TrackRpc::GetAgcSourceImpedanceRequest::set_channel, channel),
                   out(&TrackRpc::GetAgcSourceImpedanceReply::impedance, impedance));
}

Core::Status TrackClientService::setAgcSourceImpedance(int channel, double impedance)
{
    return d->send(&TrackStub::SetAgcSourceImpedance, in(&TrackRpc::SetAgcSourceImpedanceRequest::set_channel, channel),
                   in(&TrackRpc::SetAgcSourceImpedanceRequest::set_impedance, impedance));
}

Core::Status TrackClientService::getAgcOffsetVoltage(int channel, double& offset)
{
    return d->send(&TrackStub::GetAgcOffsetVoltage, in(&TrackRpc::GetAgcOffsetVoltageRequest::set_channel, channel),
                   out(&TrackRpc::GetAgcOffsetVoltageReply::offset, offset));
}

Core::Status TrackClientService::setAgcOffsetVoltage(int channel, double offset)
{
    return d->send(&TrackStub::SetAgcOffsetVoltage, in(&TrackRpc::SetAgcOffsetVoltageRequest::set_channel, channel),
                   in(&TrackRpc::SetAgcOffsetVoltageRequest::set_offset, offset));
}

// The enable flag and the frequency of the error filter can only be written through this class:
// neither has a getter or a signal. Only the filter length can be read back.
Core::Status TrackClientService::setErrorFilterEnable(bool enable)
{
    return d->send(&TrackStub::SetErrorFilterEnable, in(&TrackRpc::SetErrorFilterEnableRequest::set_enable, enable));
}

Core::Status TrackClientService::setErrorFilterFrequency(double freq)
{
    // The request message is called SetErrorFilterFreqRequest, shorter than its RPC. The setter
    // has to come from that message, because send() takes the request type from the stub method.
    return d->send(&TrackStub::SetErrorFilterFrequency, in(&TrackRpc::SetErrorFilterFreqRequest::set_frequency, freq));
}

Core::Status TrackClientService::getErrorFilterLength(int& length)
{
    return d->send(&TrackStub::GetErrorFilterLength, out(&TrackRpc::GetErrorFilterLengthReply::length, length));
}

Core::Status TrackClientService::setErrorFilterLength(int length)
{
    return d->send(&TrackStub::SetErrorFilterLength, in(&TrackRpc::SetErrorFilterLengthRequest::set_length, length));
}

Core::Status TrackClientService::getScmHighPassFilterEnable(bool& enable)
{
    return d->send(&TrackStub::GetScmHighPassFilterEnable,
                   out(&TrackRpc::GetScmHighPassFilterEnableReply::enable, enable));
}

Core::Status TrackClientService::setScmHighPassFilterEnable(bool enable)
{
    return d->send(&TrackStub::SetScmHighPassFilterEnable,
                   in(&TrackRpc::SetScmHighPassFilterEnableRequest::set_enable, enable));
}

Core::Status TrackClientService::getLoopUpdateRate(int& rate)
{
    return d->send(&TrackStub::GetLoopUpdateRate, out(&TrackRpc::GetLoopUpdateRateReply::rate, rate));
}

// Takes no channel, so one rate is set for the service as a whole. A change is reported back
// through onLoopUpdateRateChanged().
Core::Status TrackClientService::setLoopUpdateRate(int rate)
{
    return d->send(&TrackStub::SetLoopUpdateRate, in(&TrackRpc::SetLoopUpdateRateRequest::set_rate, rate));
}

// Dispatches on the type alone: the member that belongs to it is read through its accessor, so
// a missing or different member reads as defaults. Types without a signal are left to a
// later read of the value.
void TrackClientService::onEvent(TrackRpc::Event event)
{
    // The event is this method's own copy, so the accessors' references stay valid while the slots
    // connected to the signals run. With protobuf's usual zero defaults, an AgcScaleChanged event
    // without its agcscale member emits channel 0 and scale 0.
    switch (event.type()) {
    case TrackRpc::Event::AgcScaleChanged:
        emit onAgcScaleChanged(event.agcscale().channel(), event.agcscale().scale());
        break;
    case TrackRpc::Event::NoiseBandwidthChanged:
        emit onNoiseBandwidthChanged(event.noisebandwidth().channel(), event.noisebandwidth().axis(),
                                     event.noisebandwidth().value());
        break;
    case TrackRpc::Event::DampingFactorChanged:
        emit onDampingFactorChanged(event.dampingfactor().channel(), event.dampingfactor().axis(),
                                    event.dampingfactor().value());
        break;
    case TrackRpc::Event::DynamicBwEnableChanged:
        emit onDynamicBwEnableChanged(event.dynbwenable().enable());
        break;
    case TrackRpc::Event::DynamicBwGainChanged:
        emit onDynamicBwGainChanged(event.dynbwgain().gain());
        break;
    case TrackRpc::Event::DynamicBwThresholdChanged:
        emit onDynamicBwThresholdChanged(event.dynbwthreshold().threshold());
        break;
    case TrackRpc::Event::DynamicBwThresholdGainChanged:
        emit onDynamicBwThresholdGainChanged(event.dynbwthresholdgain().gain());
        break;
    // Passes the minimum first, in the order of the signal and of getDynamicBwRange().
    case TrackRpc::Event::DynamicBwRangeChanged:
        emit onDynamicBwRangeChanged(event.dynbwrange().bnmin(), event.dynbwrange().bnmax());
        break;
    // The event is named after the RPC and the signal after the value it carries, the same one
    // setDynamicEstimateFc() writes.
    case TrackRpc::Event::DynamicBwFilterChanged:
        emit onDynamicBwEstimateFcChanged(event.dynbwfilter().estimatefc());
        break;
    case TrackRpc::Event::MpcChanged:
        emit onMpcChanged(event.mpc().enable(), event.mpc().angle());
        break;
    case TrackRpc::Event::RateMemoryChanged:
        emit onRateMemoryChanged(event.ratememory().enable(), event.ratememory().timeout(),
                                 event.ratememory().filterperiod());
        break;
    case TrackRpc::Event::PositionMemoryChanged:
        emit onPositionMemoryChanged(event.positionmemory().enable());
        break;
    case TrackRpc::Event::AutoRxSelectChanged:
        emit onAutoRxSelectChanged(event.autorxselect().enable(), event.autorxselect().threshold());
        break;
    case TrackRpc::Event::AutoGainSelectChanged:
        emit onAutoGainSelectChanged(event.autogainselect().enable());
        break;
    // The outer enable() picks the member message and the inner one its flag; the name and
    // frequency cases below read the same way.
    case TrackRpc::Event::EnableChanged:
        emit onEnableChanged(event.enable().channel(), event.enable().enable());
        break;
    case TrackRpc::Event::NameChanged:
        // Decoded from UTF-8 just as TextOut does, so the signal and getName() give the same text
        // for the same bytes.
        emit onNameChanged(event.name().channel(), QString::fromUtf8(event.name().name()));
        break;
    case TrackRpc::Event::FrequencyChanged:
        emit onFrequencyChanged(event.frequency().channel(), event.frequency().frequency());
        break;
    case TrackRpc::Event::AutoRxEnableChanged:
        emit onAutoRxEnableChanged(event.autorxenable().channel(), event.autorxenable().enable());
        break;
    case TrackRpc::Event::AgcZeroChanged:
        emit onAgcZeroChanged(event.agczero().channel(), event.agczero().rssi());
        break;
    // The event types and members for impedance and offset have shorter names than their signals
    // and RPCs; the values are the ones the AM and AGC getters return.
    case TrackRpc::Event::AmImpedanceChanged:
        emit onAmSourceImpedanceChanged(event.amimpedance().channel(), event.amimpedance().impedance());
        break;
    case TrackRpc::Event::AmOffsetChanged:
        emit onAmOffsetVoltageChanged(event.amoffset().channel(), event.amoffset().offset());
        break;
    case TrackRpc::Event::AgcImpedanceChanged:
        emit onAgcSourceImpedanceChanged(event.agcimpedance().channel(), event.agcimpedance().impedance());
        break;
    case TrackRpc::Event::AgcOffsetChanged:
        emit onAgcOffsetVoltageChanged(event.agcoffset().channel(), event.agcoffset().offset());
        break;
    // This enumerator starts with a small letter, as the generated code has it, unlike its
    // neighbours.
    case TrackRpc::Event::loopUpdateRateChanged:
        emit onLoopUpdateRateChanged(event.loopupdaterate().rate());
        break;
    case TrackRpc::Event::GainChanged:
        emit onGainChanged(event.gain().band(), event.gain().mode());
        break;
    case TrackRpc::Event::RssiZeroModeChanged:
        emit onRssiZeroModeChanged(event.rssizeromode().mode());
        break;
    case TrackRpc::Event::RssiZeroChanged:
        // Channel, gain mode and zero come in one event, matching the pair of keys that
        // getRssiZero() takes.
        emit onRssiZeroChanged(event.rssizero().channel(), event.rssizero().gainmode(), event.rssizero().zero());
        break;
    // A type without a case, such as one a newer controller sends, is dropped without a signal. A
    // new event type needs both a signal in the header and a case here.
    default:
        break;
    }
}

} // namespace Zelvorin
