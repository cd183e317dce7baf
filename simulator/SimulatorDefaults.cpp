// The settings a fresh simulated controller holds, each inside the range the settings pages and
// dialogs accept, so nothing opens marked as unread.
#include "SimulatorSupport.h"

#include "ValueStore.h"

namespace Zelvorin::Testing::SimulatorSupport {

// Builds failure answers and starting state for the simulator from method names, with no reply
// type fixed at compile time. A refused call goes from the method's name to its descriptor, then
// to an empty message of its reply type, then to a status written into that message, so the
// failure arrives in the type the caller expects. The starting state is a table of request texts,
// each paired with the path of the method that takes it. The two parts share no state, and callers
// get the table as read-only.
std::unique_ptr<google::protobuf::Message> newMessage(const google::protobuf::Descriptor* type)
{
    return ValueStore::newMessage(type);
}

// Unlike failed<Reply>, which takes the reply type as a template argument, this finds it by name
// at run time. The status has three possible outcomes: it is the reply itself, it is the reply's
// status field, or it has no place at all. In the last case the message still goes out, with its
// fields at their defaults and without the code and text.
HandledCall refusal(const std::string& method, int code, const std::string& text)
{
    const auto* descriptor = methodOf(method);
    // A name with no descriptor gives no reply type to build, so the failure falls back to a bare
    // StatusReply. This test has to come before output_type(), which would otherwise be called
    // through a null pointer.
    if (!descriptor)
        return failed<StatusReply>(code, text);
    // Ownership moves from the unique_ptr into a shared_ptr, the form in which the call keeps its
    // messages. Fields not written below stay at their defaults.
    std::shared_ptr<google::protobuf::Message> reply = newMessage(descriptor->output_type());
    // Starts from the assumption that the reply is itself a status. The pointer owns nothing: it
    // aims at reply or into it, so it is valid just as long as reply is.
    google::protobuf::Message* status = reply.get();
    // Descriptors are compared by address, which works because a descriptor pool holds one
    // descriptor for each type. When they are equal the whole reply is the status and the search
    // is skipped; otherwise it looks one level down and no deeper.
    if (reply->GetDescriptor() != StatusReply::descriptor()) {
        // The lookup goes by the exact field name and gives null when the type has none. A field
        // called status can also be a number or an enum; message_type() is null for those, so the
        // next test turns them away too.
        const auto* field = reply->GetDescriptor()->FindFieldByName("status");
        // MutableMessage creates the nested status when it is unset, which marks the field as
        // present in the reply. The reply keeps ownership of what it returns.
        if (field && field->message_type() == StatusReply::descriptor())
            status = reply->GetReflection()->MutableMessage(reply.get(), field);
        else
            status = nullptr;
    }
    // The cast is unchecked and rests on the descriptor tests above: status is non-null here just
    // when its descriptor is that of StatusReply. Any new way of finding the status has to keep
    // this true, or setStatus would write through the wrong type.
    if (status)
        setStatus(static_cast<StatusReply&>(*status), code, text);
    HandledCall call;
    call.messages.push_back(reply);
    return call;
}

// Paths repeat, so a path is not a key: SetLimit has a row for each axis and limit type, and a map
// by path would keep just one of them. Rows with %c are templates that name no channel until the
// mark is replaced. Values agree across rows: the azimuth soft limits of 270 sit inside the
// system's 300 and the hard 320, and the azimuth axis velocity of 15 stays under the system's 20.
// The static is filled on the first call, and the returned reference stays valid until the program
// ends.
const std::vector<std::pair<std::string, std::string>>& defaultSettings()
{
    // clang-format off
    static const std::vector<std::pair<std::string, std::string>> rows = {
        // System
        {path("System", "SetSystemType"), "type: ST_AutoTracking"},
        {path("System", "SetAperture"), "aperture: 2.4"},
        {path("System", "SetActionState"), "action: SA_WarningLight state: false"},
        {path("System", "SetActionState"), "action: SA_CameraPower state: true"},
        {path("System", "SetActionState"), "action: SA_GpsPower state: true"},
        // Time
        {path("Time", "SetPtpDomain"), "domain: 0"},
        // Status output over UDP
        {path("Status", "SetUdpEnable"), "enable: false"},
        {path("Status", "SetUdpType"), "type: UT_Standard_V1"},
        {path("Status", "SetUdpIpAddress"), "ip: '127.0.0.1'"},
        {path("Status", "SetUdpPort"), "port: 5000"},
        {path("Status", "SetUdpRate"), "rate: 10"},
        {path("Status", "SetUdpEndian"), "littleEndian: true"},
        // Dehydrator
        {path("Dehydrator", "SetEnable"), "enable: true"},
        {path("Dehydrator", "SetIpAddress"), "ip: '192.168.10.50'"},
        {path("Dehydrator", "SetSnmpCommunity"), "community: 'public'"},
        {path("Dehydrator", "SetPollRate"), "rate: 10"},
        // Location device
        {path("Location", "SetLocationConfig"), "useDevice: true"},
        {path("Location", "SetDeviceEnable"), "enable: true"},
        {path("Location", "SetDevice"), "id: 'gnss'"},
        {path("Location", "SetDeviceConfig"), "ip: '192.168.10.60' port: 4001"},
        {path("Location", "SetDeviceOffset"), "offset: 0"},
        // Log
        {path("Log", "SetRate"), "rate: 10"},
        // Scope recorder
        {path("ScopeRecorder", "SetPreTriggerTime"), "time: 2"},
        {path("ScopeRecorder", "SetPostTriggerTime"), "time: 3"},
        {path("ScopeRecorder", "SetMaxSnapshots"), "max: 10"},
        // Motion, per axis
        {path("Motion", "SetOffset"), "axis: Az offset: 0"},
        {path("Motion", "SetOffset"), "axis: El offset: 0"},
        {path("Motion", "SetStowPosition"), "az: 0 el: 90"},
        {path("Motion", "SetUserPositionLimitsEnable"), "axis: Az enable: true"},
        {path("Motion", "SetUserPositionLimitsEnable"), "axis: El enable: true"},
        {path("Motion", "SetSystemPositionLimitsEnable"), "axis: Az enable: true"},
        {path("Motion", "SetSystemPositionLimitsEnable"), "axis: El enable: true"},
        {path("Motion", "SetAutoAcquire"), "axis: Az enable: false"},
        {path("Motion", "SetAutoAcquire"), "axis: El enable: false"},
        {path("Motion", "SetLimit"), "axis: Az type: UserSoftPositionNegative value: -270"},
        {path("Motion", "SetLimit"), "axis: Az type: UserSoftPositionPositive value: 270"},
        {path("Motion", "SetLimit"), "axis: El type: UserSoftPositionNegative value: -5"},
        {path("Motion", "SetLimit"), "axis: El type: UserSoftPositionPositive value: 185"},
        {path("Motion", "SetLimit"), "axis: Az type: SoftPositionNegative value: -270"},
        {path("Motion", "SetLimit"), "axis: Az type: SoftPositionPositive value: 270"},
        {path("Motion", "SetLimit"), "axis: El type: SoftPositionNegative value: -5"},
        {path("Motion", "SetLimit"), "axis: El type: SoftPositionPositive value: 185"},
        {path("Motion", "SetLimit"), "axis: Az type: SystemSoftPositionNegative value: -300"},
        {path("Motion", "SetLimit"), "axis: Az type: SystemSoftPositionPositive value: 300"},
        {path("Motion", "SetLimit"), "axis: El type: SystemSoftPositionNegative value: -10"},
        {path("Motion", "SetLimit"), "axis: El type: SystemSoftPositionPositive value: 190"},
        {path("Motion", "SetLimit"), "axis: Az type: HardPositionNegative value: -320"},
        {path("Motion", "SetLimit"), "axis: Az type: HardPositionPositive value: 320"},
        {path("Motion", "SetLimit"), "axis: El type: HardPositionNegative value: -15"},
        {path("Motion", "SetLimit"), "axis: El type: HardPositionPositive value: 195"},
        {path("Motion", "SetLimit"), "axis: Az type: SystemMaxVelocity value: 20"},
        {path("Motion", "SetLimit"), "axis: El type: SystemMaxVelocity value: 10"},
        {path("Motion", "SetLimit"), "axis: Az type: SystemMaxAccel value: 10"},
        {path("Motion", "SetLimit"), "axis: El type: SystemMaxAccel value: 10"},
        {path("Motion", "SetLimit"), "axis: Az type: SystemMaxDecel value: 10"},
        {path("Motion", "SetLimit"), "axis: El type: SystemMaxDecel value: 10"},
        {path("Motion", "SetLimit"), "axis: Az type: AxisMaxVelocity value: 15"},
        {path("Motion", "SetLimit"), "axis: El type: AxisMaxVelocity value: 8"},
        {path("Motion", "SetLimit"), "axis: Az type: AxisMaxAccel value: 5"},
        {path("Motion", "SetLimit"), "axis: El type: AxisMaxAccel value: 5"},
        {path("Motion", "SetLimit"), "axis: Az type: AxisMaxDecel value: 5"},
        {path("Motion", "SetLimit"), "axis: El type: AxisMaxDecel value: 5"},
        {path("Motion", "SetPositionerCommSettings"), "ip: '192.168.10.21' port: 10001"},
        {path("Motion", "SetPositionerParams"), "axis: Az maxVelocity: 20 start: 2 accel: 30 ramp: 5"},
        {path("Motion", "SetPositionerParams"), "axis: El maxVelocity: 10 start: 2 accel: 30 ramp: 5"},
        {path("Motion", "SetPositionerPid"), "axis: Az kp: 2.5 ki: 0.1 il: 0.5 kvff: 1"},
        {path("Motion", "SetPositionerPid"), "axis: El kp: 2.5 ki: 0.1 il: 0.5 kvff: 1"},
        // Feed 1, a dual-line monopulse feed
        {path("Feed", "SetEnable"), "feed: F_Feed1 enable: true"},
        {path("Feed", "SetType"), "feed: F_Feed1 type: FT_Zelvorin_Escan"},
        {path("Feed", "SetMode"), "feed: F_Feed1 mode: M_Normal"},
        {path("Feed", "SetScanFrequency"), "feed: F_Feed1 frequency: 500"},
        {path("Feed", "SetLinesSwap"), "feed: F_Feed1 swap: false"},
        {path("Feed", "SetLineInvert"), "feed: F_Feed1 line: 0 invert: false"},
        {path("Feed", "SetLineInvert"), "feed: F_Feed1 line: 1 invert: false"},
        // Tracking, the whole loop
        {path("Track", "SetActiveChannel"), "channel: 0"},
        {path("Track", "SetRssiZeroMode"), "mode: RZM_Manual"},
        {path("Track", "SetGain"), "band: GB_LS mode: GM_Medium"},
        {path("Track", "SetGain"), "band: GB_C mode: GM_Medium"},
        {path("Track", "SetDynamicBwGain"), "gain: 2.5"},
        {path("Track", "SetDynamicBwThreshold"), "threshold: 0.5"},
        {path("Track", "SetDynamicBwThresholdGain"), "gain: 1"},
        {path("Track", "SetDynamicBwRange"), "bnMax: 20 bnMin: 0.5"},
        {path("Track", "SetDynamicBwFilter"), "estimateFc: 1"},
        {path("Track", "SetDynamicBwSmoothing"), "smoothingFactor: 12"},
        {path("Track", "SetDynamicBwCurve"), "gain: -3 expoMix: 0.25 expoGain: 7"},
        {path("Track", "SetMpc"), "enable: false angle: 3"},
        {path("Track", "SetRateMemory"), "enable: true timeout: 10000 filterPeriod: 2000"},
        {path("Track", "SetPositionMemory"), "enable: true"},
        {path("Track", "SetAutoRxSelect"), "enable: false threshold: 10"},
        {path("Track", "SetAutoGainSelect"), "enable: true"},
        {path("Track", "SetErrorFilterEnable"), "enable: true"},
        {path("Track", "SetErrorFilterFrequency"), "frequency: 5"},
        {path("Track", "SetErrorFilterLength"), "length: 8"},
        {path("Track", "SetScmHighPassFilterEnable"), "enable: true"},
        {path("Track", "SetLoopUpdateRate"), "rate: 50"},
        // Tracking, every channel
        {path("Track", "SetEnable"), "channel: %c enable: true"},
        {path("Track", "SetName"), "channel: %c name: 'TM%n'"},
        {path("Track", "SetInputType"), "channel: %c type: IT_Auto"},
        {path("Track", "SetSource"), "channel: %c source: S_Input1"},
        {path("Track", "SetFrequency"), "channel: %c frequency: 2250.5"},
        {path("Track", "SetSaturationThreshold"), "channel: %c threshold: 100"},
        {path("Track", "SetAgcZero"), "channel: %c rssi: -100"},
        {path("Track", "SetAutoRxEnable"), "channel: %c enable: false"},
        {path("Track", "SetAcquireThreshold"), "channel: %c threshold: 50"},
        {path("Track", "SetAcquireHysteresis"), "channel: %c hysteresis: 3"},
        {path("Track", "SetAgcScale"), "channel: %c scale: 20"},
        {path("Track", "SetNoiseBandwidth"), "channel: %c axis: Az value: 3"},
        {path("Track", "SetNoiseBandwidth"), "channel: %c axis: El value: 3"},
        {path("Track", "SetDampingFactor"), "channel: %c axis: Az value: 1"},
        {path("Track", "SetDampingFactor"), "channel: %c axis: El value: 1"},
        {path("Track", "SetStrobeDelay"), "channel: %c delay: 0"},
        {path("Track", "SetSampleDiscard"), "channel: %c discard: SD_20Percent"},
        {path("Track", "SetDynamicBwEnable"), "channel: %c enable: true"},
        {path("Track", "SetAmSourceImpedance"), "channel: %c impedance: 50"},
        {path("Track", "SetAmOffsetVoltage"), "channel: %c offset: 0"},
        {path("Track", "SetAgcSourceImpedance"), "channel: %c impedance: 50"},
        {path("Track", "SetAgcOffsetVoltage"), "channel: %c offset: 0"},
        // Receiver outputs, every channel
        {path("Receiver", "SetFrequency"), "channel: %c frequency: 2250.5"},
        {path("Receiver", "SetModulation"), "channel: %c modulation: M_PcmFmSingleSymbol"},
        {path("Receiver", "SetBitRate"), "channel: %c rate: 5000000"},
        {path("Receiver", "SetIfFilterMode"), "channel: %c mode: IFM_Auto"},
        {path("Receiver", "SetIfFilterBandwidth"), "channel: %c bandwidth: 6000000"},
        {path("Receiver", "SetAgcScale"), "channel: %c scale: 20"},
    };
    // clang-format on
    return rows;
}

} // namespace Zelvorin::Testing::SimulatorSupport
