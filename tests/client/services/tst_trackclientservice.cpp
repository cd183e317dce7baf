/*
 * Checks the track service with tables: a row holds either a service call with its RPC, request,
 * reply and resulting values, or a pushed event with the signal line it must give. Operation hides
 * the differing signatures so that all calls fit one table, and SignalRecorder turns signals into
 * text so that events of all types compare as strings. The controller is started once; each row
 * renews the service, attaches a fresh recorder and later finishes the service before dropping
 * that recorder. Signal tests end on a marker event, which makes silence testable without a fixed
 * sleep.
 */
#include "services/TrackClientService.h"

#include "CallOutcomes.h"
#include "ClientServiceFixture.h"
#include "SignalChecks.h"
#include "StreamChecks.h"
#include "track.grpc.pb.h"

#include <QMetaMethod>
#include <QTest>

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include <functional>
#include <thread>
#include <tuple>

using namespace Zelvorin;
namespace TrackRpc = Norvex::Track;
using namespace Zelvorin::Testing;
using namespace std::chrono_literals;

namespace {

using MessagePtr = std::shared_ptr<const google::protobuf::Message>;
using S = TrackClientService;
using TrackCase = OutcomeCase<S>;

// Upper limit for waiting on the controller. A wait that succeeds returns earlier, so the length
// costs time just when something has gone wrong.
constexpr auto Patience = 5000ms;

// One operation with its arguments: runs it and hands back its out-parameters, which start
// from the values in `initial`.
struct Operation
{
    // Replaces the list's content with the out-parameters in declaration order. This happens
    // whatever status came back, so rows can also check what a refused call wrote.
    std::function<Core::Status(S&, QVariantList&)> run;
    // Has the same length and order as the list that run fills, because both are made from the
    // same tuple.
    QVariantList initial;
};

// Enums become int so that a value can be compared with the int(...) entries in the tables. Start
// values, results and signal arguments all pass through here, which keeps the three comparable.
template <class T>
QVariant variant(const T& value)
{
    if constexpr (std::is_enum_v<T>)
        return int(value);
    else
        return QVariant::fromValue(value);
}

// Binds a member function to fixed inputs and start values for its outputs. The function must take
// its inputs first and its outputs last, by reference. Those references need the exact type, so
// the literals matter: std::tuple(-1) serves an int output and std::tuple(-1.0) a double one. For
// getDynamicBwRange the start list is {-1.0, -1.0}, and a reply with 0.5 and 8 turns it into {0.5,
// 8.0}.
template <class Op, class... Ins, class... Outs>
Operation operation(Op op, std::tuple<Ins...> ins, std::tuple<Outs...> outs)
{
    QVariantList initial;
    std::apply([&](const auto&... out) { (initial.append(variant(out)), ...); }, outs);
    // Everything is captured by value because the lambda is stored in a std::function and runs
    // long after this call has returned.
    auto run = [op, ins, outs](S& service, QVariantList& values) {
        // A fresh copy for each run, so running the same operation twice starts from the same
        // values both times.
        std::tuple<Outs...> written = outs;
        const Core::Status result = std::apply(
            [&](auto&... out) {
                // The outer apply unpacks the outputs as writable references and this inner one
                // the inputs as constants, which joins both packs in a single call.
                return std::apply([&](const auto&... in) { return (service.*op)(in..., out...); }, ins);
            },
            written);
        values.clear();
        std::apply([&](const auto&... out) { (values.append(variant(out)), ...); }, written);
        return result;
    };
    return {run, initial};
}

// Builds a message from protobuf text. A misspelt field is a mistake in the table and not in the
// service, so it ends the program at once instead of failing one row. The result is const and
// shared, which lets many rows use the same message.
template <class Message>
MessagePtr text(const char* fields)
{
    auto message = std::make_shared<Message>();
    if (!google::protobuf::TextFormat::ParseFromString(fields, message.get()))
        qFatal("bad message text: %s", fields);
    return message;
}

// Any type number, also those the schema does not name.
MessagePtr trackEvent(int type, const std::string& members)
{
    auto message = std::make_shared<TrackRpc::Event>();
    if (!google::protobuf::TextFormat::ParseFromString(members, message.get()))
        qFatal("bad event text: %s", members.c_str());
    // Set by number after parsing, so the text needs to hold just the payload. This is how 20, 42
    // and -1 can be sent although the schema has no name for them.
    message->set_type(TrackRpc::Event_Type(type));
    return message;
}

QString utf8(const char* bytes)
{
    return QString::fromUtf8(bytes);
}

// Serves failure texts alone; whether two messages are equal is decided by MessageDifferencer.
QString describeMessage(const google::protobuf::Message& message)
{
    return QString::fromStdString(message.GetTypeName() + " { " + message.ShortDebugString() + " }");
}

// A signal and its values, as a table writes them, as a line of the log.
QString line(const QVariantList& signal)
{
    // The first entry is the signal's name and the rest are its arguments, so the list must not be
    // empty. Callers test for that first, since an empty list stands for "no signal" in the
    // tables.
    return signalLine(signal.at(0).toString(), signal.mid(1));
}

// Signals recorded as lines on the thread that emits them.
class SignalRecorder
{
public:
    // Connects 27 signals, the same number that identity() finds in the meta-object. A new signal
    // needs a line here as well: without one its emission would go unseen, and rows that expect
    // silence would pass regardless.
    explicit SignalRecorder(S* service)
    {
        record(service, &S::onRssiZeroModeChanged);
        record(service, &S::onGainChanged);
        record(service, &S::onRssiZeroChanged);
        record(service, &S::onEnableChanged);
        record(service, &S::onNameChanged);
        record(service, &S::onFrequencyChanged);
        record(service, &S::onAgcScaleChanged);
        record(service, &S::onAgcZeroChanged);
        record(service, &S::onNoiseBandwidthChanged);
        record(service, &S::onDampingFactorChanged);
        record(service, &S::onDynamicBwEnableChanged);
        record(service, &S::onDynamicBwEstimateFcChanged);
        record(service, &S::onDynamicBwGainChanged);
        record(service, &S::onDynamicBwRangeChanged);
        record(service, &S::onDynamicBwThresholdChanged);
        record(service, &S::onDynamicBwThresholdGainChanged);
        record(service, &S::onMpcChanged);
        record(service, &S::onRateMemoryChanged);
        record(service, &S::onPositionMemoryChanged);
        record(service, &S::onAutoRxSelectChanged);
        record(service, &S::onAutoRxEnableChanged);
        record(service, &S::onAutoGainSelectChanged);
        record(service, &S::onAmSourceImpedanceChanged);
        record(service, &S::onAmOffsetVoltageChanged);
        record(service, &S::onAgcSourceImpedanceChanged);
        record(service, &S::onAgcOffsetVoltageChanged);
        record(service, &S::onLoopUpdateRateChanged);
    }

    SignalLog log;

private:
    // Deduces the argument types from the signal pointer, so one template covers all signatures.
    // The connection has the service as its context and ends with it, but the lambda holds the
    // recorder's address. The recorder must therefore outlive the service's last signal.
    template <class... Args>
    void record(S* service, void (S::*signal)(Args...))
    {
        // Taken from the meta-object, so log lines carry the declared name, which the tables have
        // to spell in the same way.
        const QString name = QString::fromLatin1(QMetaMethod::fromSignal(signal).name());
        QObject::connect(
            service, signal, service, [this, name](Args... args) { log.add(signalLine(name, {variant(args)...})); },
            Qt::DirectConnection);
    }
};

// An event the service always signals: once its line is logged, everything before it has been handled.
const MessagePtr Marker = trackEvent(TrackRpc::Event::loopUpdateRateChanged, "loopUpdateRate { rate: 1000 }");
// The rate of 1000 differs from the 250 in the event table's own loopUpdateRateChanged row, so the
// marker's line cannot be mistaken for the line under test.
const QString TrackMarkerLine = signalLine("onLoopUpdateRateChanged", {1000});

// Carries a number in the angle so that one pushed event can be told from the next: mpc(2) has to
// come out as onMpcChanged with true and 2.0.
MessagePtr mpc(int angle)
{
    return trackEvent(TrackRpc::Event::MpcChanged, "mpc { enable: true angle: " + std::to_string(angle) + " }");
}

// The list is built once and then shared by the data function and the test. Getters start from
// values that differ from the scripted reply, such as -1, false or another enum value, so an
// output that was never written shows up as a mismatch.
const std::vector<TrackCase>& operationCases()
{
    static const std::vector<TrackCase> cases = [] {
        std::vector<TrackCase> list;
        // Puts the arguments in the order of OutcomeCase's fields, which are filled by position.
        // The defaults describe a setter that succeeds: no values, code 0 and no message.
        const auto row = [&list](const char* name, Operation operation, const char* rpc, MessagePtr request,
                                 MessagePtr reply, QVariantList values = {}, int code = 0,
                                 const QString& message = {}) {
            list.push_back({name, operation.run, rpc, request, reply, operation.initial, values, {}, code, message});
        };
        // An empty StatusReply reads as code 0 without a description. Setters that succeed share
        // this one object.
        const auto done = text<StatusReply>("");
        const std::tuple<> none;
        // The literal is split because a hex escape takes in all hex digits that follow. Written
        // in one piece, "\xBCd" would swallow the letter d.
        const char* southReceiver = "S\xC3\xBC"
                                    "d-Empf\xC3\xA4nger \xE2\x9C\x93";

        row("getChannelCount", operation(&S::getChannelCount, none, std::tuple(-1)), "GetChannelCount",
            text<TrackRpc::GetChannelCountRequest>(""), text<TrackRpc::GetChannelCountReply>("count: 4"), {4});
        // The error sits in the status member beside the value. The call reports 11 and "Busy",
        // yet the output still changes from -1 to 3, so a refusal does not stop the reply's fields
        // from being read.
        row("getChannelCount refused by the server, values still read",
            operation(&S::getChannelCount, none, std::tuple(-1)), "GetChannelCount",
            text<TrackRpc::GetChannelCountRequest>(""),
            text<TrackRpc::GetChannelCountReply>("status { code: ErrorNotAllowed description: \"Busy\" } count: 3"),
            {3}, 11, "Busy");
        row("setActiveChannel", operation(&S::setActiveChannel, std::tuple(3), none), "SetActiveChannel",
            text<TrackRpc::SetActiveChannelRequest>("channel: 3"), done);
        // For setters the reply is itself the status, so code and description stand at the top
        // level here and not in a nested member. ErrorNotInLimits comes out as 12.
        row("setActiveChannel refused by the server", operation(&S::setActiveChannel, std::tuple(9), none),
            "SetActiveChannel", text<TrackRpc::SetActiveChannelRequest>("channel: 9"),
            text<StatusReply>("code: ErrorNotInLimits description: \"No such channel\""), {}, 12, "No such channel");
        row("getRssiZeroMode", operation(&S::getRssiZeroMode, none, std::tuple(TrackRpc::RZM_Manual)),
            "GetRssiZeroMode", text<TrackRpc::GetRssiZeroModeRequest>(""),
            text<TrackRpc::GetRssiZeroModeReply>("mode: RZM_HoldAndSave"), {int(TrackRpc::RZM_HoldAndSave)});
        row("setRssiZeroMode", operation(&S::setRssiZeroMode, std::tuple(TrackRpc::RZM_Hold), none), "SetRssiZeroMode",
            text<TrackRpc::SetRssiZeroModeRequest>("mode: RZM_Hold"), done);
        // The reply echoes channel 5 and GM_Low although channel 2 and GM_High were asked for. The
        // echo is ignored: the zero value is read all the same and the call succeeds.
        row("getRssiZero", operation(&S::getRssiZero, std::tuple(2, GM_High), std::tuple(-1.0)), "GetRssiZero",
            text<TrackRpc::GetRssiZeroRequest>("channel: 2 gainMode: GM_High"),
            text<TrackRpc::GetRssiZeroReply>("channel: 5 gainMode: GM_Low zero: -61.25"), {-61.25});
        // The list goes out as given: order and the repeated 2 are kept, and channel 0 counts as
        // an ordinary entry.
        row("zeroRssi 2, 0, 2", operation(&S::zeroRssi, std::tuple(QList<int32_t>{2, 0, 2}), none), "ZeroRssi",
            text<TrackRpc::ZeroRssiRequest>("channel: [2, 0, 2]"), done);
        // An empty list still makes a call, with no channels in the request. The client does not
        // return early.
        row("zeroRssi empty list", operation(&S::zeroRssi, std::tuple(QList<int32_t>{}), none), "ZeroRssi",
            text<TrackRpc::ZeroRssiRequest>(""), done);
        // Negative channels are passed on, so refusing them is left to the server, whose code 10
        // and text come back.
        row("zeroRssi negative", operation(&S::zeroRssi, std::tuple(QList<int32_t>{-1, 7}), none), "ZeroRssi",
            text<TrackRpc::ZeroRssiRequest>("channel: [-1, 7]"),
            text<StatusReply>("code: ErrorInvalidArg description: \"-1\""), {}, 10, "-1");
        row("clearRssiZero 2, 0, 2", operation(&S::clearRssiZero, std::tuple(QList<int32_t>{2, 0, 2}), none),
            "ClearRssiZero", text<TrackRpc::ClearRssiZeroRequest>("channel: [2, 0, 2]"), done);
        row("clearRssiZero empty list", operation(&S::clearRssiZero, std::tuple(QList<int32_t>{}), none),
            "ClearRssiZero", text<TrackRpc::ClearRssiZeroRequest>(""), done);
        row("getGain reads mode, not the echoed band", operation(&S::getGain, std::tuple(GB_C), std::tuple(GM_Low)),
            "GetGain", text<TrackRpc::GetGainRequest>("band: GB_C"),
            text<TrackRpc::GetGainReply>("band: GB_LS mode: GM_High"), {int(GM_High)});
        row("setGain", operation(&S::setGain, std::tuple(GB_C, GM_Medium), none), "SetGain",
            text<TrackRpc::SetGainRequest>("band: GB_C mode: GM_Medium"), done);
        row("getEnable", operation(&S::getEnable, std::tuple(1), std::tuple(false)), "GetEnable",
            text<TrackRpc::GetEnableRequest>("channel: 1"), text<TrackRpc::GetEnableReply>("channel: 1 enable: true"),
            {true});
        row("setEnable", operation(&S::setEnable, std::tuple(1, true), none), "SetEnable",
            text<TrackRpc::SetEnableRequest>("channel: 1 enable: true"), done);
        row("getName UTF-8", operation(&S::getName, std::tuple(2), std::tuple(QStringLiteral("old"))), "GetName",
            text<TrackRpc::GetNameRequest>("channel: 2"),
            text<TrackRpc::GetNameReply>("channel: 2 name: \"S\\303\\274d-Empf\\303\\244nger \\342\\234\\223\""),
            {utf8(southReceiver)});
        // The doubled backslashes leave the escapes for protobuf's text parser. They are octal,
        // and octal escapes end after three digits, so the d after \274 needs no split here.
        // \303\274 are the same bytes as \xC3\xBC.
        row("setName UTF-8", operation(&S::setName, std::tuple(2, utf8(southReceiver)), none), "SetName",
            text<TrackRpc::SetNameRequest>("channel: 2 name: \"S\\303\\274d-Empf\\303\\244nger \\342\\234\\223\""),
            done);
        row("getInputType", operation(&S::getInputType, std::tuple(1), std::tuple(TrackRpc::IT_Auto)), "GetInputType",
            text<TrackRpc::GetInputTypeRequest>("channel: 1"), text<TrackRpc::GetInputTypeReply>("type: IT_Kelmark"),
            {int(TrackRpc::IT_Kelmark)});
        row("setInputType", operation(&S::setInputType, std::tuple(1, TrackRpc::IT_AnalogPlusDQM), none),
            "SetInputType", text<TrackRpc::SetInputTypeRequest>("channel: 1 type: IT_AnalogPlusDQM"), done);
        row("getSource", operation(&S::getSource, std::tuple(3), std::tuple(TrackRpc::S_Input1)), "GetSource",
            text<TrackRpc::GetSourceRequest>("channel: 3"), text<TrackRpc::GetSourceReply>("source: S_Combiner8"),
            {int(TrackRpc::S_Combiner8)});
        row("setSource", operation(&S::setSource, std::tuple(3, TrackRpc::S_Input16), none), "SetSource",
            text<TrackRpc::SetSourceRequest>("channel: 3 source: S_Input16"), done);
        row("getFrequency", operation(&S::getFrequency, std::tuple(2), std::tuple(-1.0)), "GetFrequency",
            text<TrackRpc::GetFrequencyRequest>("channel: 2"),
            text<TrackRpc::GetFrequencyReply>("channel: 2 frequency: 2250.5"), {2250.5});
        row("setFrequency", operation(&S::setFrequency, std::tuple(2, 2287.5), none), "SetFrequency",
            text<TrackRpc::SetFrequencyRequest>("channel: 2 frequency: 2287.5"), done);
        // The reply's field is spelled threhold and the request's threshold. The text has to
        // follow the schema in each case, because an unknown field name makes text() abort.
        row("getSaturationThreshold reads threhold",
            operation(&S::getSaturationThreshold, std::tuple(1), std::tuple(-1.0)), "GetSaturationThreshold",
            text<TrackRpc::GetSaturationThresholdRequest>("channel: 1"),
            text<TrackRpc::GetSaturationThresholdReply>("channel: 1 threhold: -3.5"), {-3.5});
        row("setSaturationThreshold sends threshold", operation(&S::setSaturationThreshold, std::tuple(1, -2.25), none),
            "SetSaturationThreshold", text<TrackRpc::SetSaturationThresholdRequest>("channel: 1 threshold: -2.25"),
            done);
        row("getAutoRxEnable", operation(&S::getAutoRxEnable, std::tuple(4), std::tuple(false)), "GetAutoRxEnable",
            text<TrackRpc::GetAutoRxEnableRequest>("channel: 4"), text<TrackRpc::GetAutoRxEnableReply>("enable: true"),
            {true});
        row("setAutoRxEnable", operation(&S::setAutoRxEnable, std::tuple(4, true), none), "SetAutoRxEnable",
            text<TrackRpc::SetAutoRxEnableRequest>("channel: 4 enable: true"), done);
        row("getAcquireThreshold", operation(&S::getAcquireThreshold, std::tuple(1), std::tuple(-1.0)),
            "GetAcquireThreshold", text<TrackRpc::GetAcquireThresholdRequest>("channel: 1"),
            text<TrackRpc::GetAcquireThresholdReply>("threshold: 6.5"), {6.5});
        row("setAcquireThreshold", operation(&S::setAcquireThreshold, std::tuple(1, 7.25), none), "SetAcquireThreshold",
            text<TrackRpc::SetAcquireThresholdRequest>("channel: 1 threshold: 7.25"), done);
        row("getAcquireHysteresis", operation(&S::getAcquireHysteresis, std::tuple(1), std::tuple(-1.0)),
            "GetAcquireHysteresis", text<TrackRpc::GetAcquireHysteresisRequest>("channel: 1"),
            text<TrackRpc::GetAcquireHysteresisReply>("hysteresis: 1.5"), {1.5});
        row("setAcquireHysteresis", operation(&S::setAcquireHysteresis, std::tuple(1, 2.5), none),
            "SetAcquireHysteresis", text<TrackRpc::SetAcquireHysteresisRequest>("channel: 1 hysteresis: 2.5"), done);
        row("getAgcScale", operation(&S::getAgcScale, std::tuple(2), std::tuple(-1.0)), "GetAgcScale",
            text<TrackRpc::GetAgcScaleRequest>("channel: 2"), text<TrackRpc::GetAgcScaleReply>("scale: 0.125"),
            {0.125});
        row("setAgcScale", operation(&S::setAgcScale, std::tuple(2, 0.375), none), "SetAgcScale",
            text<TrackRpc::SetAgcScaleRequest>("channel: 2 scale: 0.375"), done);
        row("getAgcZero", operation(&S::getAgcZero, std::tuple(2), std::tuple(-1.0)), "GetAgcZero",
            text<TrackRpc::GetAgcZeroRequest>("channel: 2"), text<TrackRpc::GetAgcZeroReply>("rssi: -90.5"), {-90.5});
        row("setAgcZero", operation(&S::setAgcZero, std::tuple(2, -88.0), none), "SetAgcZero",
            text<TrackRpc::SetAgcZeroRequest>("channel: 2 rssi: -88"), done);
        row("getStrobeDelay", operation(&S::getStrobeDelay, std::tuple(1), std::tuple(-1)), "GetStrobeDelay",
            text<TrackRpc::GetStrobeDelayRequest>("channel: 1"), text<TrackRpc::GetStrobeDelayReply>("delay: 250"),
            {250});
        row("setStrobeDelay", operation(&S::setStrobeDelay, std::tuple(1, 300), none), "SetStrobeDelay",
            text<TrackRpc::SetStrobeDelayRequest>("channel: 1 delay: 300"), done);
        row("getSampleDiscard", operation(&S::getSampleDiscard, std::tuple(1), std::tuple(TrackRpc::SD_15Percent)),
            "GetSampleDiscard", text<TrackRpc::GetSampleDiscardRequest>("channel: 1"),
            text<TrackRpc::GetSampleDiscardReply>("discard: SD_30Percent"), {int(TrackRpc::SD_30Percent)});
        row("setSampleDiscard", operation(&S::setSampleDiscard, std::tuple(1, TrackRpc::SD_25Percent), none),
            "SetSampleDiscard", text<TrackRpc::SetSampleDiscardRequest>("channel: 1 discard: SD_25Percent"), done);
        row("getNoiseBandwidth", operation(&S::getNoiseBandwidth, std::tuple(2, El), std::tuple(-1.0)),
            "GetNoiseBandwidth", text<TrackRpc::GetNoiseBandwidthRequest>("channel: 2 axis: El"),
            text<TrackRpc::GetNoiseBandwidthReply>("channel: 2 axis: El value: 0.75"), {0.75});
        row("setNoiseBandwidth", operation(&S::setNoiseBandwidth, std::tuple(2, AllAxes, 1.25), none),
            "SetNoiseBandwidth", text<TrackRpc::SetNoiseBandwidthRequest>("channel: 2 axis: AllAxes value: 1.25"),
            done);
        // 0.707 has no exact binary form, so the reply and the expected literal agree as long as
        // the value stays a double. Rounding it to float on the way would give a different number.
        row("getDampingFactor", operation(&S::getDampingFactor, std::tuple(3, El), std::tuple(-1.0)),
            "GetDampingFactor", text<TrackRpc::GetDampingFactorRequest>("channel: 3 axis: El"),
            text<TrackRpc::GetDampingFactorReply>("value: 0.707"), {0.707});
        row("setDampingFactor", operation(&S::setDampingFactor, std::tuple(3, El, 0.5), none), "SetDampingFactor",
            text<TrackRpc::SetDampingFactorRequest>("channel: 3 axis: El value: 0.5"), done);
        row("getDynamicBwEnable", operation(&S::getDynamicBwEnable, std::tuple(3), std::tuple(false)),
            "GetDynamicBwEnable", text<TrackRpc::GetDynamicBwEnableRequest>("channel: 3"),
            text<TrackRpc::GetDynamicBwEnableReply>("enable: true"), {true});
        // The method says Bn while the RPC says Bw. The RPC column names what goes over the wire,
        // so it cannot be derived from the method's name in this and the following rows.
        row("setDynamicBnEnable", operation(&S::setDynamicBnEnable, std::tuple(3, true), none), "SetDynamicBwEnable",
            text<TrackRpc::SetDynamicBwEnableRequest>("channel: 3 enable: true"), done);
        row("getDynamicBwGain", operation(&S::getDynamicBwGain, none, std::tuple(-1.0)), "GetDynamicBwGain",
            text<TrackRpc::GetDynamicBwGainRequest>(""), text<TrackRpc::GetDynamicBwGainReply>("gain: 2.5"), {2.5});
        row("setDynamicBnGain", operation(&S::setDynamicBnGain, std::tuple(3.5), none), "SetDynamicBwGain",
            text<TrackRpc::SetDynamicBwGainRequest>("gain: 3.5"), done);
        row("getDynamicBwThreshold", operation(&S::getDynamicBwThreshold, none, std::tuple(-1.0)),
            "GetDynamicBwThreshold", text<TrackRpc::GetDynamicBwThresholdRequest>(""),
            text<TrackRpc::GetDynamicBwThresholdReply>("threshold: 12.5"), {12.5});
        row("setDynamicBnThreshold", operation(&S::setDynamicBnThreshold, std::tuple(13.5), none),
            "SetDynamicBwThreshold", text<TrackRpc::SetDynamicBwThresholdRequest>("threshold: 13.5"), done);
        row("setDynamicBnThresholdGain", operation(&S::setDynamicBnThresholdGain, std::tuple(0.25), none),
            "SetDynamicBwThresholdGain", text<TrackRpc::SetDynamicBwThresholdGainRequest>("gain: 0.25"), done);
        // Both outputs are doubles, so the compiler would accept them in either order. The reply
        // text lists bnMax first on purpose: the result must still be 0.5 and then 8.0, matched by
        // field and not by position.
        row("getDynamicBwRange minimum first", operation(&S::getDynamicBwRange, none, std::tuple(-1.0, -1.0)),
            "GetDynamicBwRange", text<TrackRpc::GetDynamicBwRangeRequest>(""),
            text<TrackRpc::GetDynamicBwRangeReply>("bnMax: 8 bnMin: 0.5"), {0.5, 8.0});
        row("setDynamicBnRange minimum first", operation(&S::setDynamicBnRange, std::tuple(0.5, 8.0), none),
            "SetDynamicBwRange", text<TrackRpc::SetDynamicBwRangeRequest>("bnMin: 0.5 bnMax: 8"), done);
        // Another pair of unlike names: the estimate frequency travels in the SetDynamicBwFilter
        // call.
        row("setDynamicEstimateFc", operation(&S::setDynamicEstimateFc, std::tuple(0.1), none), "SetDynamicBwFilter",
            text<TrackRpc::SetDynamicBwFilterRequest>("estimateFc: 0.1"), done);
        row("getDynamicBwSmoothing", operation(&S::getDynamicBwSmoothing, none, std::tuple(-1)),
            "GetDynamicBwSmoothing", text<TrackRpc::GetDynamicBwSmoothingRequest>(""),
            text<TrackRpc::GetDynamicBwSmoothingReply>("smoothingFactor: 16"), {16});
        row("setDynamicEstimateSmoothing", operation(&S::setDynamicEstimateSmoothing, std::tuple(32), none),
            "SetDynamicBwSmoothing", text<TrackRpc::SetDynamicBwSmoothingRequest>("smoothingFactor: 32"), done);
        // Three outputs of one type again, each with its own value, so exchanging two of them
        // changes the result.
        row("getDynamicBwCurve", operation(&S::getDynamicBwCurve, none, std::tuple(-1.0, -1.0, -1.0)),
            "GetDynamicBwCurve", text<TrackRpc::GetDynamicBwCurveRequest>(""),
            text<TrackRpc::GetDynamicBwCurveReply>("gain: 1.5 expoMix: 0.25 expoGain: 3"), {1.5, 0.25, 3.0});
        row("setDynamicCurve", operation(&S::setDynamicCurve, std::tuple(1.5, 0.25, 3.0), none), "SetDynamicBwCurve",
            text<TrackRpc::SetDynamicBwCurveRequest>("gain: 1.5 expoMix: 0.25 expoGain: 3"), done);
        row("getMpc", operation(&S::getMpc, none, std::tuple(false, -1.0)), "GetMpc", text<TrackRpc::GetMpcRequest>(""),
            text<TrackRpc::GetMpcReply>("enable: true angle: 12.5"), {true, 12.5});
        row("setMpc", operation(&S::setMpc, std::tuple(true, 7.5), none), "SetMpc",
            text<TrackRpc::SetMpcRequest>("enable: true angle: 7.5"), done);
        // The two ints start alike at -1 but must end as 30 and 5, which tells the timeout from
        // the filter period.
        row("getRateMemory", operation(&S::getRateMemory, none, std::tuple(false, -1, -1)), "GetRateMemory",
            text<TrackRpc::GetRateMemoryRequest>(""),
            text<TrackRpc::GetRateMemoryReply>("enable: true timeout: 30 filterPeriod: 5"), {true, 30, 5});
        row("setRateMemory", operation(&S::setRateMemory, std::tuple(true, 45, 8), none), "SetRateMemory",
            text<TrackRpc::SetRateMemoryRequest>("enable: true timeout: 45 filterPeriod: 8"), done);
        row("getPositionMemory", operation(&S::getPositionMemory, none, std::tuple(false)), "GetPositionMemory",
            text<TrackRpc::GetPositionMemoryRequest>(""), text<TrackRpc::GetPositionMemoryReply>("enable: true"),
            {true});
        row("setPositionMemory", operation(&S::setPositionMemory, std::tuple(true), none), "SetPositionMemory",
            text<TrackRpc::SetPositionMemoryRequest>("enable: true"), done);
        row("getAutoRxSelect", operation(&S::getAutoRxSelect, none, std::tuple(false, -1.0)), "GetAutoRxSelect",
            text<TrackRpc::GetAutoRxSelectRequest>(""),
            text<TrackRpc::GetAutoRxSelectReply>("enable: true threshold: 3.5"), {true, 3.5});
        row("setAutoRxSelect", operation(&S::setAutoRxSelect, std::tuple(true, 4.5), none), "SetAutoRxSelect",
            text<TrackRpc::SetAutoRxSelectRequest>("enable: true threshold: 4.5"), done);
        row("getAutoGainSelect", operation(&S::getAutoGainSelect, none, std::tuple(false)), "GetAutoGainSelect",
            text<TrackRpc::GetAutoGainSelectRequest>(""), text<TrackRpc::GetAutoGainSelectReply>("enable: true"),
            {true});
        row("setAutoGainSelect", operation(&S::setAutoGainSelect, std::tuple(true), none), "SetAutoGainSelect",
            text<TrackRpc::SetAutoGainSelectRequest>("enable: true"), done);
        row("getAmSourceImpedance", operation(&S::getAmSourceImpedance, std::tuple(1), std::tuple(-1.0)),
            "GetAmSourceImpedance", text<TrackRpc::GetAmSourceImpedanceRequest>("channel: 1"),
            text<TrackRpc::GetAmSourceImpedanceReply>("impedance: 50"), {50.0});
        row("setAmSourceImpedance", operation(&S::setAmSourceImpedance, std::tuple(1, 75.0), none),
            "SetAmSourceImpedance", text<TrackRpc::SetAmSourceImpedanceRequest>("channel: 1 impedance: 75"), done);
        row("getAmOffsetVoltage", operation(&S::getAmOffsetVoltage, std::tuple(1), std::tuple(-1.0)),
            "GetAmOffsetVoltage", text<TrackRpc::GetAmOffsetVoltageRequest>("channel: 1"),
            text<TrackRpc::GetAmOffsetVoltageReply>("offset: -0.25"), {-0.25});
        row("setAmOffsetVoltage", operation(&S::setAmOffsetVoltage, std::tuple(1, 0.125), none), "SetAmOffsetVoltage",
            text<TrackRpc::SetAmOffsetVoltageRequest>("channel: 1 offset: 0.125"), done);
        // The Agc rows use channel 2 and other numbers than the Am rows, so a method that used its
        // neighbour's RPC or request would not match.
        row("getAgcSourceImpedance", operation(&S::getAgcSourceImpedance, std::tuple(2), std::tuple(-1.0)),
            "GetAgcSourceImpedance", text<TrackRpc::GetAgcSourceImpedanceRequest>("channel: 2"),
            text<TrackRpc::GetAgcSourceImpedanceReply>("impedance: 600"), {600.0});
        row("setAgcSourceImpedance", operation(&S::setAgcSourceImpedance, std::tuple(2, 1000.0), none),
            "SetAgcSourceImpedance", text<TrackRpc::SetAgcSourceImpedanceRequest>("channel: 2 impedance: 1000"), done);
        row("getAgcOffsetVoltage", operation(&S::getAgcOffsetVoltage, std::tuple(2), std::tuple(-1.0)),
            "GetAgcOffsetVoltage", text<TrackRpc::GetAgcOffsetVoltageRequest>("channel: 2"),
            text<TrackRpc::GetAgcOffsetVoltageReply>("offset: 1.75"), {1.75});
        row("setAgcOffsetVoltage", operation(&S::setAgcOffsetVoltage, std::tuple(2, -1.5), none), "SetAgcOffsetVoltage",
            text<TrackRpc::SetAgcOffsetVoltageRequest>("channel: 2 offset: -1.5"), done);
        row("setErrorFilterEnable", operation(&S::setErrorFilterEnable, std::tuple(true), none), "SetErrorFilterEnable",
            text<TrackRpc::SetErrorFilterEnableRequest>("enable: true"), done);
        // The RPC name has Frequency in full, while the request type shortens it to Freq.
        row("setErrorFilterFrequency", operation(&S::setErrorFilterFrequency, std::tuple(2.5), none),
            "SetErrorFilterFrequency", text<TrackRpc::SetErrorFilterFreqRequest>("frequency: 2.5"), done);
        row("getErrorFilterLength", operation(&S::getErrorFilterLength, none, std::tuple(-1)), "GetErrorFilterLength",
            text<TrackRpc::GetErrorFilterLengthRequest>(""), text<TrackRpc::GetErrorFilterLengthReply>("length: 64"),
            {64});
        row("setErrorFilterLength", operation(&S::setErrorFilterLength, std::tuple(128), none), "SetErrorFilterLength",
            text<TrackRpc::SetErrorFilterLengthRequest>("length: 128"), done);
        row("getScmHighPassFilterEnable", operation(&S::getScmHighPassFilterEnable, none, std::tuple(false)),
            "GetScmHighPassFilterEnable", text<TrackRpc::GetScmHighPassFilterEnableRequest>(""),
            text<TrackRpc::GetScmHighPassFilterEnableReply>("enable: true"), {true});
        row("setScmHighPassFilterEnable", operation(&S::setScmHighPassFilterEnable, std::tuple(true), none),
            "SetScmHighPassFilterEnable", text<TrackRpc::SetScmHighPassFilterEnableRequest>("enable: true"), done);
        row("getLoopUpdateRate", operation(&S::getLoopUpdateRate, none, std::tuple(-1)), "GetLoopUpdateRate",
            text<TrackRpc::GetLoopUpdateRateRequest>(""), text<TrackRpc::GetLoopUpdateRateReply>("rate: 200"), {200});
        // Repeats the refusal check on a different reply type: the code is 3 and the rate of 50 is
        // still written over the -1.
        row("getLoopUpdateRate refused by the server", operation(&S::getLoopUpdateRate, none, std::tuple(-1)),
            "GetLoopUpdateRate", text<TrackRpc::GetLoopUpdateRateRequest>(""),
            text<TrackRpc::GetLoopUpdateRateReply>(
                "status { code: ErrorNotSupported description: \"Not here\" } rate: 50"),
            {50}, 3, "Not here");
        row("setLoopUpdateRate", operation(&S::setLoopUpdateRate, std::tuple(400), none), "SetLoopUpdateRate",
            text<TrackRpc::SetLoopUpdateRateRequest>("rate: 400"), done);
        return list;
    }();
    return cases;
}

// The number at the start of a row's name is the event type it pushes. A row without expected
// values states that the service must stay silent for that event, which is as much a part of the
// contract as the signals are.
const std::vector<EventCase>& trackEventCases()
{
    static const std::vector<EventCase> cases = [] {
        std::vector<EventCase> list;
        // The expectation is either no line or exactly one. The empty case is handled apart
        // because line() reads the name at index 0.
        const auto row = [&list](const char* name, MessagePtr event, QVariantList expected = {}) {
            list.push_back({name, event, expected.isEmpty() ? QStringList() : QStringList{line(expected)}});
        };
        const char* southReceiver = "S\xC3\xBC"
                                    "d-Empf\xC3\xA4nger \xE2\x9C\x93";

        // Every named type with its own member.
        row("0 AgcScaleChanged", trackEvent(0, "agcScale { channel: 1 scale: 0.5 }"), {"onAgcScaleChanged", 1, 0.5});
        // Protobuf text matches field names with their capitals, so NoiseBandwidth here and
        // AcquireHysteresis further down begin with a capital while their neighbours do not.
        row("1 NoiseBandwidthChanged", trackEvent(1, "NoiseBandwidth { channel: 2 axis: El value: 1.5 }"),
            {"onNoiseBandwidthChanged", 2, int(El), 1.5});
        row("2 DampingFactorChanged", trackEvent(2, "dampingFactor { channel: 3 axis: AllAxes value: 0.707 }"),
            {"onDampingFactorChanged", 3, int(AllAxes), 0.707});
        row("3 ActiveChannelChanged", trackEvent(3, "activeChannel { channel: 2 }"));
        // The signal carries just the enable flag. The event's channel 3 is dropped, so a listener
        // cannot tell which channel changed.
        row("4 DynamicBwEnableChanged for channel 3", trackEvent(4, "dynBwEnable { channel: 3 enable: true }"),
            {"onDynamicBwEnableChanged", true});
        row("5 DynamicBwGainChanged", trackEvent(5, "dynBwGain { gain: 2.5 }"), {"onDynamicBwGainChanged", 2.5});
        row("6 DynamicBwThresholdChanged", trackEvent(6, "dynBwThreshold { threshold: 11.5 }"),
            {"onDynamicBwThresholdChanged", 11.5});
        row("7 DynamicBwThresholdGainChanged", trackEvent(7, "dynBwThresholdGain { gain: 0.75 }"),
            {"onDynamicBwThresholdGainChanged", 0.75});
        // The signal gives the minimum first, although the event text lists the maximum first.
        row("8 DynamicBwRangeChanged", trackEvent(8, "dynBwRange { bnMax: 8 bnMin: 0.5 }"),
            {"onDynamicBwRangeChanged", 0.5, 8.0});
        row("9 DynamicBwFilterChanged", trackEvent(9, "dynBwFilter { estimateFc: 0.2 }"),
            {"onDynamicBwEstimateFcChanged", 0.2});
        row("10 MpcChanged", trackEvent(10, "mpc { enable: true angle: 15.5 }"), {"onMpcChanged", true, 15.5});
        row("11 RateMemoryChanged", trackEvent(11, "rateMemory { enable: true timeout: 30 filterPeriod: 4 }"),
            {"onRateMemoryChanged", true, 30, 4});
        row("12 PositionMemoryChanged", trackEvent(12, "positionMemory { enable: true }"),
            {"onPositionMemoryChanged", true});
        row("13 AutoRxSelectChanged", trackEvent(13, "autoRxSelect { enable: true threshold: 3.25 }"),
            {"onAutoRxSelectChanged", true, 3.25});
        row("14 AutoGainSelectChanged", trackEvent(14, "autoGainSelect { enable: true }"),
            {"onAutoGainSelectChanged", true});
        row("15 EnableChanged", trackEvent(15, "enable { channel: 4 enable: true }"), {"onEnableChanged", 4, true});
        row("16 NameChanged UTF-8",
            trackEvent(16, "name { channel: 2 name: \"S\\303\\274d-Empf\\303\\244nger \\342\\234\\223\" }"),
            {"onNameChanged", 2, utf8(southReceiver)});
        // A type with a name and a member that still gives no signal; the same holds for the other
        // rows here that end without an expected list.
        row("17 InputTypeChanged", trackEvent(17, "inputType { channel: 1 type: IT_Kelmark }"));
        row("18 FrequencyChanged", trackEvent(18, "frequency { channel: 2 frequency: 2250.5 }"),
            {"onFrequencyChanged", 2, 2250.5});
        row("19 SaturationThresholdChanged", trackEvent(19, "saturationThreshold { channel: 1 threhold: 3 }"));
        row("21 AcquireThresholdChanged", trackEvent(21, "acquireThreshold { channel: 1 threshold: 3 }"));
        row("22 AcquireHysteresisChanged", trackEvent(22, "AcquireHysteresis { channel: 1 hysteresis: 1 }"));
        row("23 StrobeDelayChanged", trackEvent(23, "strobeDelay { channel: 1 delay: 5 }"));
        row("24 SampleDiscardChanged", trackEvent(24, "sampleDiscard { channel: 1 discard: SD_30Percent }"));
        row("25 AutoRxEnableChanged", trackEvent(25, "autoRxEnable { channel: 5 enable: true }"),
            {"onAutoRxEnableChanged", 5, true});
        row("26 AgcZeroChanged", trackEvent(26, "agcZero { channel: 1 rssi: -92.5 }"), {"onAgcZeroChanged", 1, -92.5});
        row("27 AmImpedanceChanged", trackEvent(27, "amImpedance { channel: 2 impedance: 50 }"),
            {"onAmSourceImpedanceChanged", 2, 50.0});
        row("28 AmOffsetChanged", trackEvent(28, "amOffset { channel: 2 offset: -0.5 }"),
            {"onAmOffsetVoltageChanged", 2, -0.5});
        row("29 AgcImpedanceChanged", trackEvent(29, "agcImpedance { channel: 3 impedance: 600 }"),
            {"onAgcSourceImpedanceChanged", 3, 600.0});
        row("30 AgcOffsetChanged", trackEvent(30, "agcOffset { channel: 3 offset: 1.25 }"),
            {"onAgcOffsetVoltageChanged", 3, 1.25});
        row("31 ErrorFilterEnableChanged", trackEvent(31, "errorFilterEnable { enable: true }"));
        row("32 ErrorFilterFreqChanged", trackEvent(32, "errorFilterFreq { frequency: 2 }"));
        row("33 scmHighPassEnableChanged", trackEvent(33, "scmHighPassEnable { enable: true }"));
        row("34 loopUpdateRateChanged", trackEvent(34, "loopUpdateRate { rate: 250 }"),
            {"onLoopUpdateRateChanged", 250});
        row("35 SourceChanged", trackEvent(35, "source { channel: 1 source: S_Input2 }"));
        row("36 ErrorFilterLengthChanged", trackEvent(36, "errorFilterLength { length: 32 }"));
        row("37 DynamicBwSmoothingChanged", trackEvent(37, "dynBwSmoothing { smoothingFactor: 8 }"));
        row("38 GainChanged", trackEvent(38, "gain { band: GB_C mode: GM_High }"),
            {"onGainChanged", int(GB_C), int(GM_High)});
        row("39 RssiZeroModeChanged", trackEvent(39, "rssiZeroMode { mode: RZM_HoldAndSave }"),
            {"onRssiZeroModeChanged", int(TrackRpc::RZM_HoldAndSave)});
        row("40 RssiZeroChanged", trackEvent(40, "rssiZero { channel: 2 gainMode: GM_Medium zero: -60.5 }"),
            {"onRssiZeroChanged", 2, int(GM_Medium), -60.5});
        row("41 DynamicBwCurveChanged", trackEvent(41, "dynBwCurve { gain: 1 expoMix: 0.5 expoGain: 2 }"));

        // Types the schema does not name.
        row("20 unnamed", trackEvent(20, "frequency { channel: 2 frequency: 2250.5 }"));
        // As in the other rows of this group, the member would give a signal under its own type,
        // here 40. Silence shows that the service goes by the type number and does not look at
        // which member is set.
        row("42 unnamed", trackEvent(42, "rssiZero { channel: 2 zero: -60.5 }"));
        row("-1 unnamed", trackEvent(-1, "agcScale { channel: 1 scale: 0.5 }"));

        // The type decides; a member of another type, or none, reads as defaults.
        row("AgcScaleChanged holding mpc", trackEvent(0, "mpc { enable: true angle: 15.5 }"),
            {"onAgcScaleChanged", 0, 0.0});
        // A missing member does not suppress the signal. Protobuf hands out a default message for
        // it, so channel and frequency both arrive as 0.
        row("FrequencyChanged without member", trackEvent(18, ""), {"onFrequencyChanged", 0, 0.0});
        row("NameChanged holding frequency", trackEvent(16, "frequency { channel: 2 frequency: 2250.5 }"),
            {"onNameChanged", 0, QString()});
        // The gain member's GM_High must not leak into the signal: an unset gainMode reads as
        // GM_Low.
        row("RssiZeroChanged holding gain", trackEvent(40, "gain { band: GB_C mode: GM_High }"),
            {"onRssiZeroChanged", 0, int(GM_Low), 0.0});
        // A silent type stays silent even when it holds a member that would give a signal under
        // its own type.
        row("SourceChanged holding frequency", trackEvent(35, "frequency { channel: 2 frequency: 2250.5 }"));
        row("ActiveChannelChanged holding enable", trackEvent(3, "enable { channel: 4 enable: true }"));
        row("DynamicBwCurveChanged holding dynBwRange", trackEvent(41, "dynBwRange { bnMax: 8 bnMin: 0.5 }"));
        // Without a type field the event is of type 0, whatever member it holds.
        row("no type holding frequency", trackEvent(0, "frequency { channel: 2 frequency: 2250.5 }"),
            {"onAgcScaleChanged", 0, 0.0});
        return list;
    }();
    return cases;
}

} // namespace

// Needed before these types can be test columns and be fetched again. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace, and ahead of the
// first addColumn that uses the type.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(MessagePtr)

class TestTrackClientService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void identity();
    void operations_data();
    void operations();
    void slotsWithoutCallerThroughMetaObject_data();
    void slotsWithoutCallerThroughMetaObject();
    void zeroingKeepsItsStubWhenTheChannelIsDropped();
    void events_data();
    void events();
    void streamStartsOnceAndStops_data();
    void streamStartsOnceAndStops();
    void streamEndedByTheControllerStaysUntilStopped();
    void settingsComeBackAsSignalsAndReads_data();
    void settingsComeBackAsSignalsAndReads();

private:
    void startEvents();

    // One controller for all cases keeps the suite quick.
    ServiceUnderTest<S> subject{"Zelvorin.Norvex.Track.GrpcService"};
    // Belongs to a single row, so its log starts empty and lines from one row cannot reach the
    // next.
    std::unique_ptr<SignalRecorder> recorder;
};

void TestTrackClientService::initTestCase()
{
    QVERIFY(subject.start());
}

// The order matters: the recorder has to connect to the service that this row will use, so the
// subject is renewed first.
void TestTrackClientService::init()
{
    subject.renew();
    recorder = std::make_unique<SignalRecorder>(subject.get());
}

// The service is finished while the recorder still exists, because a signal emitted during the
// shutdown would still write to the recorder's log.
void TestTrackClientService::cleanup()
{
    subject.finish();
    recorder.reset();
}

// Opening the stream is asynchronous. Waiting until the controller sees it keeps a following push
// or setting from happening before anyone listens.
void TestTrackClientService::startEvents()
{
    subject->startAsyncStreams(subject.queue());
    QVERIFY(subject.controller->waitForOpenStreams(subject.path("GetEvents"), 1, Patience));
}

void TestTrackClientService::identity()
{
    QCOMPARE(subject->id(), QStringLiteral("{01B0A01E-F734-4B56-B3DC-513726ECCE46}"));
    QCOMPARE(subject->name(), QStringLiteral("Track Client Service"));
    QCOMPARE(subject->startupType(), Common::Service::Automatic);
    QVERIFY(!subject->isRunning());
    QStringList changeSignals;
    const QMetaObject* meta = subject->metaObject();
    // Starting at methodOffset() leaves out what is inherited, such as QObject's own signals.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() == QMetaMethod::Signal)
            changeSignals << QString::fromLatin1(meta->method(i).name());
    }
    // Ties the service to SignalRecorder, which connects this many signals. When the count
    // changes, the recorder's list has to change too.
    QCOMPARE(changeSignals.size(), 27);
    for (const QString& name : changeSignals)
        QVERIFY2(name.startsWith("on") && name.endsWith("Changed"), qPrintable(name));
}

// The rows must come from the same list that operations() checks against.
void TestTrackClientService::operations_data()
{
    addOutcomeRows(operationCases());
}

// Each operation sends exactly its request on its own method and reads its reply's fields; a
// transport failure outweighs whatever the reply would have held, and without a channel nothing
// is sent.
void TestTrackClientService::operations()
{
    checkOutcomeRow(subject, operationCases());
}

void TestTrackClientService::slotsWithoutCallerThroughMetaObject_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("rpc");
    QTest::addColumn<MessagePtr>("request");

    // Q_ARG keeps a pointer to its value, so each row invokes with values of its own.
    const auto viaMetaObject = [](std::function<bool(S&, Core::Status&)> invoke) {
        return Operation{[invoke](S& service, QVariantList&) {
                             // Two values mark the ways in which the lookup can go wrong. -1
                             // remains if the call ran but returned no status; -2 with its text
                             // means that no method matched the name and argument types.
                             Core::Status result(-1);
                             return invoke(service, result) ? result : Core::Status(-2, QStringLiteral("not a slot"));
                         },
                         {}};
    };
    // clang-format off
    QTest::newRow("setEnable") << viaMetaObject([](S& service, Core::Status& result) {
        // The macros hand over type names as text together with the addresses, which is why the
        // status type is written with its full namespace. The call is direct because the result
        // must be filled in by the time invokeMethod returns.
        return QMetaObject::invokeMethod(&service, "setEnable", Qt::DirectConnection,
                                         Q_RETURN_ARG(Zelvorin::Core::Status, result), Q_ARG(int, 3), Q_ARG(bool, true));
    }) << "SetEnable" << text<TrackRpc::SetEnableRequest>("channel: 3 enable: true");
    QTest::newRow("setDynamicEstimateFc") << viaMetaObject([](S& service, Core::Status& result) {
        return QMetaObject::invokeMethod(&service, "setDynamicEstimateFc", Qt::DirectConnection,
                                         Q_RETURN_ARG(Zelvorin::Core::Status, result), Q_ARG(double, 0.5));
    }) << "SetDynamicBwFilter" << text<TrackRpc::SetDynamicBwFilterRequest>("estimateFc: 0.5");
    QTest::newRow("setErrorFilterEnable") << viaMetaObject([](S& service, Core::Status& result) {
        return QMetaObject::invokeMethod(&service, "setErrorFilterEnable", Qt::DirectConnection,
                                         Q_RETURN_ARG(Zelvorin::Core::Status, result), Q_ARG(bool, true));
    }) << "SetErrorFilterEnable" << text<TrackRpc::SetErrorFilterEnableRequest>("enable: true");
    QTest::newRow("setErrorFilterFrequency") << viaMetaObject([](S& service, Core::Status& result) {
        return QMetaObject::invokeMethod(&service, "setErrorFilterFrequency", Qt::DirectConnection,
                                         Q_RETURN_ARG(Zelvorin::Core::Status, result), Q_ARG(double, 1.5));
    }) << "SetErrorFilterFrequency" << text<TrackRpc::SetErrorFilterFreqRequest>("frequency: 1.5");
    QTest::newRow("zeroRssi") << viaMetaObject([](S& service, Core::Status& result) {
        // A named local, since the commas of a braced list would split the macro's arguments. It
        // stays alive until the direct call has returned.
        const QList<int32_t> channels{2, 0, 2};
        return QMetaObject::invokeMethod(&service, "zeroRssi", Qt::DirectConnection,
                                         Q_RETURN_ARG(Zelvorin::Core::Status, result),
                                         Q_ARG(QList<int32_t>, channels));
    }) << "ZeroRssi" << text<TrackRpc::ZeroRssiRequest>("channel: [2, 0, 2]");
    // clang-format on
}

// Slots that nothing in the client calls are still reached by name.
void TestTrackClientService::slotsWithoutCallerThroughMetaObject()
{
    QFETCH(Operation, operation);
    QFETCH(QString, rpc);
    QFETCH(MessagePtr, request);

    subject.connect();
    QVariantList unused;
    const Core::Status result = operation.run(*subject, unused);
    // The message is compared before the code, so a failed lookup prints "not a slot" and not
    // merely an unexpected number.
    QCOMPARE(result.message(), QString());
    QCOMPARE(result.code(), 0);
    const std::vector<RecordedCall> sent = subject.calls(rpc.toStdString());
    // Also guards the lines below, which take the front of this list.
    QCOMPARE(int(sent.size()), 1);
    QVERIFY2(google::protobuf::util::MessageDifferencer::Equals(*sent.front().requests.front(), *request),
             qPrintable(describeMessage(*sent.front().requests.front()) + " != " + describeMessage(*request)));
}

// The zeroing task calls on a pool thread; the operator may change server meanwhile.
void TestTrackClientService::zeroingKeepsItsStubWhenTheChannelIsDropped()
{
    subject.connect();
    // The delayed answer keeps the call pending for 300 ms, which leaves time to drop the channel
    // while the call is under way.
    CallScript slow;
    slow.reply = text<StatusReply>("code: ErrorNotInLimits description: \"late\"");
    slow.delay = 300ms;
    subject.controller->script(subject.path("ZeroRssi"), slow);

    Core::Status zeroed;
    // The thread writes to zeroed by reference, so the variable may not be read before join().
    std::thread zeroing([this, &zeroed] { zeroed = subject->zeroRssi({1, 3}); });
    // The channel may be dropped only once the call has arrived; earlier, the call could find no
    // channel and return 1. The result is kept and checked after join() because a failing QVERIFY
    // returns at once, and destroying a thread that has not been joined ends the program.
    const bool arrived = subject.controller->waitForCalls(subject.path("ZeroRssi"), 1, Patience);
    subject->setChannel(nullptr);
    zeroing.join();
    QVERIFY(arrived);
    // The pending call still gets its own late answer, 12 and "late", although the service no
    // longer has a channel.
    QCOMPARE(zeroed.code(), 12);
    QCOMPARE(zeroed.message(), QStringLiteral("late"));
    // A new call after the drop fails with 1 straight away, and the count below stays at 1 because
    // it never reached the controller.
    QCOMPARE(subject->zeroRssi({1}).code(), 1);
    QCOMPARE(int(subject.controller->calls(subject.path("ZeroRssi")).size()), 1);
}

void TestTrackClientService::events_data()
{
    addEventRows(trackEventCases());
}

// Each event gives at most one signal, in order, with values read from the member of its type.
void TestTrackClientService::events()
{
    // The row carries an index into trackEventCases(), so the list must keep its order between the
    // data function and this test.
    QFETCH(int, row);
    subject.connect();
    subject->startAsyncStreams(subject.queue());
    checkEvent(subject, recorder->log, trackEventCases()[size_t(row)], *Marker, TrackMarkerLine);
}

void TestTrackClientService::streamStartsOnceAndStops_data()
{
    addStreamRows();
}

void TestTrackClientService::streamStartsOnceAndStops()
{
    QFETCH(bool, channel);
    QFETCH(bool, queue);
    // The counterpart of mpc(): both are made from the same round number, so round 2 pushes angle
    // 2 and expects 2.0 in the line. The cast matches the signal's double argument.
    const auto line = [](int round) { return signalLine("onMpcChanged", {true, double(round)}); };
    checkStreamRestart(subject, {{"GetEvents", mpc(0)}}, channel, queue, recorder->log,
                       {mpc, line, Marker, TrackMarkerLine});
}

// The service neither reports nor reopens an ended stream; only a stop and a new start do.
void TestTrackClientService::streamEndedByTheControllerStaysUntilStopped()
{
    const std::string events = subject.path("GetEvents");
    subject.connect();
    startEvents();
    // The returned 1 confirms that exactly one stream was open and has now been ended.
    QCOMPARE(subject.controller->endStreams(events, grpc::Status(grpc::StatusCode::UNAVAILABLE, "restarting")), 1);
    // Starting again without a stop must do nothing. The push below therefore reaches 0 streams,
    // and the count of GetEvents calls stays at 1.
    subject->startAsyncStreams(subject.queue());
    QCOMPARE(subject.controller->push(events, *mpc(0)), 0);
    QCOMPARE(subject.callCount(events), 1);
    QVERIFY(recorder->log.all().isEmpty());

    // The stop makes the service forget the ended stream, so the next start opens a second call
    // and the count goes to 2.
    subject->stopAsyncStreams();
    startEvents();
    QCOMPARE(subject.callCount(events), 2);
    settle(subject, "GetEvents", recorder->log, *Marker, TrackMarkerLine);
    // The marker must be the sole line: the mpc event pushed while no stream was open is lost and
    // does not turn up later.
    QCOMPARE(recorder->log.all(), QStringList{TrackMarkerLine});
}

void TestTrackClientService::settingsComeBackAsSignalsAndReads_data()
{
    QTest::addColumn<Operation>("set");
    QTest::addColumn<QVariantList>("expected"); // the signal the controller's event gives; empty when none
    QTest::addColumn<Operation>("get");
    QTest::addColumn<QVariantList>("values");

    const std::tuple<> none;
    // The space after \x91 ends that escape, so this literal needs no split.
    const QString north = utf8("Nord \xE2\x86\x91 \xC3\x85");
    QTest::newRow("frequency") << operation(&S::setFrequency, std::tuple(2, 2250.5), none)
                               << QVariantList{"onFrequencyChanged", 2, 2250.5}
                               << operation(&S::getFrequency, std::tuple(2), std::tuple(-1.0)) << QVariantList{2250.5};
    QTest::newRow("name") << operation(&S::setName, std::tuple(1, north), none)
                          << QVariantList{"onNameChanged", 1, north}
                          << operation(&S::getName, std::tuple(1), std::tuple(QString())) << QVariantList{north};
    QTest::newRow("dynamic bandwidth range")
        << operation(&S::setDynamicBnRange, std::tuple(0.5, 8.0), none)
        << QVariantList{"onDynamicBwRangeChanged", 0.5, 8.0}
        << operation(&S::getDynamicBwRange, none, std::tuple(-1.0, -1.0)) << QVariantList{0.5, 8.0};
    QTest::newRow("gain") << operation(&S::setGain, std::tuple(GB_C, GM_High), none)
                          << QVariantList{"onGainChanged", int(GB_C), int(GM_High)}
                          << operation(&S::getGain, std::tuple(GB_C), std::tuple(GM_Low)) << QVariantList{int(GM_High)};
    QTest::newRow("rate memory") << operation(&S::setRateMemory, std::tuple(true, 45, 8), none)
                                 << QVariantList{"onRateMemoryChanged", true, 45, 8}
                                 << operation(&S::getRateMemory, none, std::tuple(false, -1, -1))
                                 << QVariantList{true, 45, 8};
    // A setting whose event gives no signal. The read must still return S_Input2, which shows that
    // silence does not mean the write was lost.
    QTest::newRow("source, no signal") << operation(&S::setSource, std::tuple(1, TrackRpc::S_Input2), none)
                                       << QVariantList{}
                                       << operation(&S::getSource, std::tuple(1), std::tuple(TrackRpc::S_Input1))
                                       << QVariantList{int(TrackRpc::S_Input2)};
}

// A setting written through the service is what the controller announces and what a read returns.
void TestTrackClientService::settingsComeBackAsSignalsAndReads()
{
    QFETCH(Operation, set);
    QFETCH(QVariantList, expected);
    QFETCH(Operation, get);
    QFETCH(QVariantList, values);

    subject.connect();
    // The stream has to be open before the setting is written, or the controller's announcement
    // would have no receiver.
    startEvents();
    QVariantList unused;
    QCOMPARE(set.run(*subject, unused).code(), 0);
    settle(subject, "GetEvents", recorder->log, *Marker, TrackMarkerLine);
    QStringList wanted;
    if (!expected.isEmpty())
        wanted << line(expected);
    // The marker comes last and nothing else may surround the expected line, so a missing, doubled
    // or extra signal fails here.
    QCOMPARE(recorder->log.all(), wanted << TrackMarkerLine);

    // Nothing is scripted in this test, so the values read come from what the setter left with the
    // controller. The getter's start values, such as -1.0, differ from them.
    QVariantList read;
    QCOMPARE(get.run(*subject, read).code(), 0);
    QCOMPARE(read, values);
}

NORVEX_GUILESS_TEST_MAIN(TestTrackClientService)
#include "tst_trackclientservice.moc"
