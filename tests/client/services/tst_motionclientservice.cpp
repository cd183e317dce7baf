/*
 * Runs MotionClientService through two tables and checks what it sends, returns and emits. A row
 * of motionOperations pairs a call with its RPC name, request, reply and the argument list before
 * and after the call, and operations hands these rows to the shared outcome check. A row of
 * motionEventCases pairs an event with the signal it must cause; events pushes it, then a marker,
 * and compares the lines that the connections made in init have written to the log. Arguments
 * travel as QVariantList so that calls of different shapes fit one table. Each row starts from
 * init, which renews the service and the log.
 */
#include "services/MotionClientService.h"

#include "CallOutcomes.h"
#include "ClientServiceFixture.h"
#include "SignalChecks.h"
#include "StreamChecks.h"
#include "motion.pb.h"

#include <QTest>

#include <functional>
#include <limits>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
namespace MotionRpc = Norvex::Motion;
using namespace std::chrono_literals;

namespace {

using MotionCase = OutcomeCase<MotionClientService>;

// NaN differs from itself under ==, so a row that uses it can't be checked by plain comparison of
// doubles.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Casts the stored number without a range check, which the row with axis -1 relies on. As with the
// two helpers below, the index must lie inside the list, so a row needs as many values as its
// lambda reads.
Axis axisAt(const QVariantList& values, int index)
{
    return static_cast<Axis>(values.at(index).toInt());
}

double numberAt(const QVariantList& values, int index)
{
    return values.at(index).toDouble();
}

// QVariant has no accessor for 16 bits, so the value goes through toUInt and is narrowed. The rows
// store quint16 values, up to 65535, so nothing is lost here.
quint16 wordAt(const QVariantList& values, int index)
{
    return static_cast<quint16>(values.at(index).toUInt());
}

// Out-parameters of one kind, read from and written back to the caller's values.
template <class Value>
struct Out
{
    // A reference to the caller's list, so the write in the destructor reaches the test's own
    // values. The list must outlive this object.
    QVariantList& values;
    int index;
    // Initialised after values and index because members are set up in declaration order; moving
    // it above them would read through an unset reference. Starting from the caller's value means
    // a call that leaves its out-parameter alone also leaves the list unchanged.
    Value value = values.at(index).value<Value>();
    // Runs when the lambda's scope ends, after the return expression has been evaluated, so value
    // already holds what the call wrote. With {El, 1.5} and a reply of -3.25, slot 1 goes from 1.5
    // to -3.25. A lambda with several of these must give each its own slot.
    ~Out() { values[index] = QVariant::fromValue(value); }
};

// A move to a position: absolute and relative send the same fields under their own type.
template <class Move>
MotionCase positionMove(const char* name, Move move, MotionRpc::MovePositionRequest::MoveType type)
{
    // The initialisers follow the order used throughout the table: row name, call, RPC name,
    // expected request, reply, arguments before, arguments after. Move is a pointer to a member
    // function, captured by value since the row outlives this function.
    return {name,
            [move](MotionClientService& s, QVariantList& v) {
                // The parentheses around s.*move are required, because a call binds tighter than
                // the .* operator.
                return (s.*move)(axisAt(v, 0), numberAt(v, 1), numberAt(v, 2), numberAt(v, 3), numberAt(v, 4));
            },
            "MovePosition",
            shared<MotionRpc::MovePositionRequest>([type](auto& m) {
                // The only field that tells the two kinds of move apart on the wire; all the
                // others are the same for both rows.
                m.set_type(type);
                // El rather than Az, here and in most rows, because Az is the field's default: a
                // request that forgot to set the axis would look the same as one for Az.
                m.set_axis(El);
                m.set_position(45.0);
                m.set_velocity(2.0);
                m.set_accel(1.0);
                m.set_decel(1.0);
            }),
            shared(StatusReply()),
            {El, 45.0, 2.0, 1.0, 1.0},
            {El, 45.0, 2.0, 1.0, 1.0}};
}

// The table is a local static, built on the first call and then kept. operations_data and
// operations therefore see the same rows in the same order, and references into the vector stay
// valid.
const std::vector<MotionCase>& motionOperations()
{
    using M = MotionClientService;
    // clang-format off
    static const std::vector<MotionCase> operations = {
        {"clearFaults", [](M& s, QVariantList&) { return s.clearFaults(); }, "ClearFaults",
         shared(MotionRpc::ClearFaultsRequest()), shared(StatusReply()), {}, {}},
        {"enableServoPower", [](M& s, QVariantList& v) { return s.enableServoPower(v.at(0).toBool()); },
         "EnableServoPower", shared<MotionRpc::EnableServoPowerRequest>([](auto& m) { m.set_enable(true); }),
         shared(StatusReply()), {true}, {true}},
        {"setOpMode", [](M& s, QVariantList& v) { return s.setOpMode(axisAt(v, 0), AxisOpMode(v.at(1).toInt())); },
         "SetOpMode",
         shared<MotionRpc::SetOpModeRequest>([](auto& m) {
             m.set_axis(El);
             m.set_mode(AOM_Track);
         }),
         shared(StatusReply()), {El, AOM_Track}, {El, AOM_Track}},
        // The reply repeats an axis; only the offset comes back.
        {"getOffset",
         [](M& s, QVariantList& v) {
             // Slot 1 is the out-parameter and slot 0 the axis passed in. The starting 1.5 differs
             // from the reply's -3.25, so a value that was never written would show.
             Out<double> offset{v, 1};
             return s.getOffset(axisAt(v, 0), offset.value);
         },
         "GetOffset", shared<MotionRpc::GetOffsetRequest>([](auto& m) { m.set_axis(El); }),
         shared<MotionRpc::GetOffsetReply>([](auto& m) {
             m.set_axis(Az);
             m.set_offset(-3.25);
         }),
         {El, 1.5}, {El, -3.25}},
        {"setOffset", [](M& s, QVariantList& v) { return s.setOffset(axisAt(v, 0), numberAt(v, 1)); }, "SetOffset",
         shared<MotionRpc::SetOffsetRequest>([](auto& m) {
             m.set_axis(El);
             m.set_offset(12.5);
         }),
         shared(StatusReply()), {El, 12.5}, {El, 12.5}},
        {"getStowPosition",
         [](M& s, QVariantList& v) {
             // Both slots are outputs here, as the call takes no input. The starting 1.0 and 2.0
             // differ from each other and from the reply, which exposes a swap of az and el as
             // well as a missing write.
             Out<double> az{v, 0};
             Out<double> el{v, 1};
             return s.getStowPosition(az.value, el.value);
         },
         "GetStowPosition", shared(MotionRpc::GetStowPositionRequest()),
         shared<MotionRpc::GetStowPositionReply>([](auto& m) {
             m.set_az(180.0);
             m.set_el(88.5);
         }),
         {1.0, 2.0}, {180.0, 88.5}},
        {"setStowPosition", [](M& s, QVariantList& v) { return s.setStowPosition(numberAt(v, 0), numberAt(v, 1)); },
         "SetStowPosition",
         shared<MotionRpc::SetStowPositionRequest>([](auto& m) {
             m.set_az(90.0);
             // Negative zero equals 0.0 under ==, so the lost sign would not show in a comparison
             // of plain values.
             m.set_el(-0.0);
         }),
         shared(StatusReply()), {90.0, -0.0}, {90.0, -0.0}},
        {"getLimitsEnable",
         [](M& s, QVariantList& v) {
             Out<bool> enable{v, 1};
             return s.getLimitsEnable(axisAt(v, 0), enable.value);
         },
         "GetLimitsEnable", shared<MotionRpc::GetPositionLimitsEnableRequest>([](auto& m) { m.set_axis(El); }),
         shared<MotionRpc::GetPositionLimitsEnableReply>([](auto& m) { m.set_enable(true); }), {El, false}, {El, true}},
        {"getUserPositionLimitsEnable",
         [](M& s, QVariantList& v) {
             Out<bool> enable{v, 1};
             return s.getUserPositionLimitsEnable(axisAt(v, 0), enable.value);
         },
         "GetUserPositionLimitsEnable",
         shared<MotionRpc::GetPositionLimitsEnableRequest>([](auto& m) { m.set_axis(AllAxes); }),
         shared<MotionRpc::GetPositionLimitsEnableReply>([](auto& m) { m.set_enable(true); }), {AllAxes, false},
         {AllAxes, true}},
        {"setUserPositionLimitsEnable",
         [](M& s, QVariantList& v) { return s.setUserPositionLimitsEnable(axisAt(v, 0), v.at(1).toBool()); },
         "SetUserPositionLimitsEnable",
         shared<MotionRpc::SetPositionLimitsEnableRequest>([](auto& m) {
             m.set_axis(El);
             m.set_enable(true);
         }),
         shared(StatusReply()), {El, true}, {El, true}},
        {"getSystemPositionLimitsEnable",
         [](M& s, QVariantList& v) {
             Out<bool> enable{v, 1};
             return s.getSystemPositionLimitsEnable(axisAt(v, 0), enable.value);
         },
         "GetSystemPositionLimitsEnable",
         shared<MotionRpc::GetPositionLimitsEnableRequest>([](auto& m) { m.set_axis(El); }),
         shared<MotionRpc::GetPositionLimitsEnableReply>([](auto& m) {
             m.set_axis(Az);
             // The value to come back is the field's default, so the row starts from true: only a
             // real write of false can turn {El, true} into {El, false}.
             m.set_enable(false);
         }),
         {El, true}, {El, false}},
        {"setSystemPositionLimitsEnable",
         [](M& s, QVariantList& v) { return s.setSystemPositionLimitsEnable(axisAt(v, 0), v.at(1).toBool()); },
         "SetSystemPositionLimitsEnable",
         shared<MotionRpc::SetPositionLimitsEnableRequest>([](auto& m) { m.set_axis(El); }), shared(StatusReply()),
         {El, false}, {El, false}},
        // The reply's own type and axis are not returned.
        {"getLimit",
         [](M& s, QVariantList& v) {
             // Slots 0 and 1 are inputs and stay as they were, although the reply names El and
             // HardPositionPositive; only slot 2 changes, from 0.0 to -5.5. The expected request
             // sets just the type, since the axis asked for is Az, the default.
             Out<double> value{v, 2};
             return s.getLimit(axisAt(v, 0), MotionRpc::LimitType(v.at(1).toInt()), value.value);
         },
         "GetLimit", shared<MotionRpc::GetLimitRequest>([](auto& m) { m.set_type(MotionRpc::SoftPositionNegative); }),
         shared<MotionRpc::GetLimitReply>([](auto& m) {
             m.set_type(MotionRpc::HardPositionPositive);
             m.set_axis(El);
             m.set_value(-5.5);
         }),
         {Az, MotionRpc::SoftPositionNegative, 0.0}, {Az, MotionRpc::SoftPositionNegative, -5.5}},
        {"setLimit",
         [](M& s, QVariantList& v) {
             return s.setLimit(axisAt(v, 0), MotionRpc::LimitType(v.at(1).toInt()), numberAt(v, 2));
         },
         "SetLimit",
         shared<MotionRpc::SetLimitRequest>([](auto& m) {
             m.set_type(MotionRpc::AxisMaxVelocity);
             m.set_axis(El);
             m.set_value(7.5);
         }),
         shared(StatusReply()), {El, MotionRpc::AxisMaxVelocity, 7.5}, {El, MotionRpc::AxisMaxVelocity, 7.5}},
        // Values outside the enums go out as they are; the controller decides.
        {"setLimit outside the enums",
         [](M& s, QVariantList& v) {
             return s.setLimit(axisAt(v, 0), MotionRpc::LimitType(v.at(1).toInt()), numberAt(v, 2));
         },
         "SetLimit",
         shared<MotionRpc::SetLimitRequest>([](auto& m) {
             // 99 and -1 are stored as plain ints in the row and cast back to the enums by the
             // lambda, so the request must carry exactly these numbers, neither clamped nor
             // replaced by a default.
             m.set_type(MotionRpc::LimitType(99));
             m.set_axis(Axis(-1));
             m.set_value(1.0);
         }),
         shared(StatusReply()), {-1, 99, 1.0}, {-1, 99, 1.0}},
        {"setAutoAcquire", [](M& s, QVariantList& v) { return s.setAutoAcquire(axisAt(v, 0), v.at(1).toBool()); },
         "SetAutoAcquire",
         shared<MotionRpc::SetAutoAcquireRequest>([](auto& m) {
             m.set_axis(El);
             m.set_enable(true);
         }),
         shared(StatusReply()), {El, true}, {El, true}},
        positionMove("movePositionAbsolute", &M::movePositionAbsolute, MotionRpc::MovePositionRequest::Absolute),
        positionMove("movePositionRelative", &M::movePositionRelative, MotionRpc::MovePositionRequest::Relative),
        // How the callers stop an axis: an empty request.
        {"moveVelocity stop",
         [](M& s, QVariantList& v) {
             return s.moveVelocity(axisAt(v, 0), numberAt(v, 1), numberAt(v, 2), numberAt(v, 3));
         },
         "MoveVelocity", shared(MotionRpc::MoveVelocityRequest()), shared(StatusReply()), {Az, 0.0, 0.0, 0.0},
         {Az, 0.0, 0.0, 0.0}},
        {"moveVelocity",
         [](M& s, QVariantList& v) {
             return s.moveVelocity(axisAt(v, 0), numberAt(v, 1), numberAt(v, 2), numberAt(v, 3));
         },
         "MoveVelocity",
         shared<MotionRpc::MoveVelocityRequest>([](auto& m) {
             m.set_axis(El);
             m.set_velocity(-1.5);
             m.set_accel(0.5);
             // Together with the negative velocity this shows that the client passes numbers on
             // without checking or tidying them.
             m.set_decel(NaN);
         }),
         shared(StatusReply()), {El, -1.5, 0.5, NaN}, {El, -1.5, 0.5, NaN}},
        {"getPositionerCommSettings",
         [](M& s, QVariantList& v) {
             Out<QString> ip{v, 0};
             Out<quint16> port{v, 1};
             return s.getPositionerCommSettings(ip.value, port.value);
         },
         "GetPositionerCommSettings", shared(MotionRpc::GetPositionerCommSettingsRequest()),
         shared<MotionRpc::GetPositionerCommSettingsReply>([](auto& m) {
             m.set_ip("10.1.2.3");
             // The message field is wider than the quint16 out-parameter, so the port keeps its
             // low 16 bits: 70000 - 65536 = 4464, the value expected in slot 1.
             m.set_port(70000);
         }),
         {QStringLiteral("kept"), quint16(1)}, {QStringLiteral("10.1.2.3"), quint16(4464)}},
        {"setPositionerCommSettings",
         [](M& s, QVariantList& v) { return s.setPositionerCommSettings(v.at(0).toString(), wordAt(v, 1)); },
         "SetPositionerCommSettings",
         shared<MotionRpc::SetPositionerCommSettingsRequest>([](auto& m) {
             // The bytes c3 ad are one character in UTF-8, and the row's QString is built from the
             // same bytes, so the client must encode as UTF-8 to match. A hex escape takes in
             // every hex digit that follows; it ends here because the next letter is t.
             m.set_ip("pos\xc3\xadtioner");
             m.set_port(65535);
         }),
         shared(StatusReply()), {QString::fromUtf8("pos\xc3\xadtioner"), quint16(65535)},
         {QString::fromUtf8("pos\xc3\xadtioner"), quint16(65535)}},
        {"getPositionerParams",
         [](M& s, QVariantList& v) {
             // Slot 0 is the axis, so the outputs start at slot 1. The three words start as 1, 2
             // and 3, none of which occurs in the reply.
             Out<double> maxVelocity{v, 1};
             Out<quint16> start{v, 2};
             Out<quint16> accel{v, 3};
             Out<quint16> ramp{v, 4};
             return s.getPositionerParams(axisAt(v, 0), maxVelocity.value, start.value, accel.value, ramp.value);
         },
         "GetPositionerParams", shared<MotionRpc::GetPositionerParamsRequest>([](auto& m) { m.set_axis(El); }),
         shared<MotionRpc::GetPositionerParamsReply>([](auto& m) {
             m.set_axis(Az);
             m.set_maxvelocity(12.5);
             // The three words cover the edges of narrowing to 16 bits: 65535 is the largest that
             // fits and stays, -1 wraps to 65535, and 70000 becomes 4464.
             m.set_start(65535);
             m.set_accel(-1);
             m.set_ramp(70000);
         }),
         {El, 0.0, quint16(1), quint16(2), quint16(3)}, {El, 12.5, quint16(65535), quint16(65535), quint16(4464)}},
        {"setPositionerParams",
         [](M& s, QVariantList& v) {
             return s.setPositionerParams(axisAt(v, 0), numberAt(v, 1), wordAt(v, 2), wordAt(v, 3), wordAt(v, 4));
         },
         "SetPositionerParams",
         shared<MotionRpc::SetPositionerParamsRequest>([](auto& m) {
             m.set_axis(El);
             m.set_maxvelocity(12.5);
             m.set_start(65535);
             m.set_accel(1000);
             m.set_ramp(3);
         }),
         shared(StatusReply()), {El, 12.5, quint16(65535), quint16(1000), quint16(3)},
         {El, 12.5, quint16(65535), quint16(1000), quint16(3)}},
        {"getPositionerPid",
         [](M& s, QVariantList& v) {
             // The four gains start at the same 9.0 and come back as four different numbers, so a
             // missing write and a swap of two gains both show.
             Out<double> kp{v, 1};
             Out<double> ki{v, 2};
             Out<double> il{v, 3};
             Out<double> kvff{v, 4};
             return s.getPositionerPid(axisAt(v, 0), kp.value, ki.value, il.value, kvff.value);
         },
         "GetPositionerPid", shared<MotionRpc::GetPositionerPidRequest>([](auto& m) { m.set_axis(El); }),
         shared<MotionRpc::GetPositionerPidReply>([](auto& m) {
             m.set_axis(Az);
             m.set_kp(1.5);
             m.set_ki(0.25);
             m.set_il(10.0);
             m.set_kvff(0.75);
         }),
         {El, 9.0, 9.0, 9.0, 9.0}, {El, 1.5, 0.25, 10.0, 0.75}},
        {"setPositionerPid",
         [](M& s, QVariantList& v) {
             return s.setPositionerPid(axisAt(v, 0), numberAt(v, 1), numberAt(v, 2), numberAt(v, 3), numberAt(v, 4));
         },
         "SetPositionerPid",
         shared<MotionRpc::SetPositionerPidRequest>([](auto& m) {
             m.set_axis(El);
             m.set_kp(1.0);
             m.set_ki(2.0);
             m.set_il(3.0);
             m.set_kvff(4.0);
         }),
         shared(StatusReply()), {El, 1.0, 2.0, 3.0, 4.0}, {El, 1.0, 2.0, 3.0, 4.0}},
    };
    // clang-format on
    return operations;
}

// A motion event with one member set; the status every member carries is filled when asked.
struct MotionEventCase
{
    const char* tag;
    // Gets an event with nothing set and selects at most one member, as the members belong to one
    // oneof and setting a second would clear the first.
    std::function<void(MotionRpc::Event&)> fill;
    // Empty when the event must cause no signal; events_data then adds no row with a status, and
    // events expects no line.
    QString signal;
    // In the order of the signal's parameters, and of the same types that the connections in init
    // pass to record, since both sides are turned into text by signalLine.
    QVariantList arguments;
};

const std::vector<MotionEventCase>& motionEventCases()
{
    // clang-format off
    static const std::vector<MotionEventCase> cases = {
        {"offset",
         [](MotionRpc::Event& e) {
             e.mutable_offset()->set_axis(El);
             e.mutable_offset()->set_offset(-2.5);
         },
         "offsetChanged", {El, -2.5}},
        {"limits enable",
         [](MotionRpc::Event& e) {
             e.mutable_limitsenable()->set_axis(El);
             e.mutable_limitsenable()->set_enable(true);
         },
         "positionLimitsEnableChanged", {El, true}},
        {"user limits enable",
         [](MotionRpc::Event& e) {
             e.mutable_userlimitsenable()->set_axis(Az);
             e.mutable_userlimitsenable()->set_enable(true);
         },
         "userLimitsEnableChanged", {Az, true}},
        {"system limits enable",
         [](MotionRpc::Event& e) {
             e.mutable_systemlimitsenable()->set_axis(El);
             e.mutable_systemlimitsenable()->set_enable(false);
         },
         "systemLimitsEnableChanged", {El, false}},
        {"limit",
         [](MotionRpc::Event& e) {
             e.mutable_limit()->set_axis(El);
             e.mutable_limit()->set_type(MotionRpc::UserSoftPositionNegative);
             e.mutable_limit()->set_value(-1.25);
         },
         "limitChanged", {El, MotionRpc::UserSoftPositionNegative, -1.25}},
        {"stow",
         [](MotionRpc::Event& e) {
             e.mutable_stow()->set_az(180.0);
             e.mutable_stow()->set_el(90.0);
         },
         "stowPositionChanged", {180.0, 90.0}},
        {"positioner comm",
         [](MotionRpc::Event& e) {
             e.mutable_positionercomm()->set_ip("10.0.0.9");
             e.mutable_positionercomm()->set_port(70000);
         },
         "positionerCommSettingsChanged", {QStringLiteral("10.0.0.9"), quint16(4464)}},
        {"positioner params",
         [](MotionRpc::Event& e) {
             auto* params = e.mutable_positionerparams();
             params->set_axis(El);
             params->set_maxvelocity(6.5);
             // -1 wraps to 65535, 200 fits unchanged and 65536 + 7 leaves 7, so the signal's
             // quint16 arguments carry the low 16 bits of each field.
             params->set_start(-1);
             params->set_accel(200);
             params->set_ramp(65536 + 7);
         },
         "positionerParamsChanged", {El, 6.5, quint16(65535), quint16(200), quint16(7)}},
        {"positioner pid",
         [](MotionRpc::Event& e) {
             auto* pid = e.mutable_positionerpid();
             pid->set_axis(Az);
             pid->set_kp(1.0);
             pid->set_ki(0.5);
             pid->set_il(20.0);
             pid->set_kvff(0.125);
         },
         "positionerPidChanged", {Az, 1.0, 0.5, 20.0, 0.125}},
        {"empty member", [](MotionRpc::Event& e) { e.mutable_stow(); }, "stowPositionChanged", {0.0, 0.0}},
        {"nothing set", [](MotionRpc::Event&) {}, QString(), {}},
    };
    // clang-format on
    return cases;
}

// The event pushed after another: its line shows that the one before has been handled.
MotionRpc::Event marker()
{
    MotionRpc::Event event;
    // Uses the same signal as the stow rows, so the azimuth has to be a value that no row uses.
    // The elevation stays unset and arrives as 0.0.
    event.mutable_stow()->set_az(-999.0);
    return event;
}

// Must agree with marker: a change to the numbers there has to be made here too. It is built
// during static initialisation, so signalLine runs before main.
const QString MotionMarkerLine = signalLine("stowPositionChanged", {-999.0, 0.0});

} // namespace

// QtTest calls initTestCase once, then init and cleanup around each data row. A slot ending in
// _data supplies the rows for the test slot of the same name.
class TestMotionClientService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void identity();
    void operations_data();
    void operations();
    void events_data();
    void events();
    void streamStartsOnceAndStops_data();
    void streamStartsOnceAndStops();

private:
    // Formats with the same signalLine that builds the expected lines, so both sides are compared
    // as text in one format.
    void record(const char* signal, const QVariantList& arguments) { log->add(signalLine(signal, arguments)); }

    ServiceUnderTest<MotionClientService> subject{"Zelvorin.Norvex.Motion.GrpcService"};
    // Replaced in init for each row, so lines from one row can't count for the next. The lambdas
    // reach it through this at the time of the call and thus write to the current log.
    std::unique_ptr<SignalLog> log;
};

void TestMotionClientService::initTestCase()
{
    // Done once for the whole run; a failure here makes QtTest skip the test functions.
    QVERIFY(subject.start());
}

void TestMotionClientService::init()
{
    // Must come before the connections, which belong to the service that get returns afterwards.
    // They are made for each row without any disconnect, so this relies on getting a new service;
    // on the old one each signal would be recorded twice.
    subject.renew();
    log = std::make_unique<SignalLog>();
    // Queued to this thread, so the types the signals carry must be registered.
    MotionClientService* s = subject.get();
    // With this as context, a signal emitted on another thread runs its lambda in this thread's
    // event loop. The log is therefore written from one thread, but lines appear only while events
    // are being processed.
    connect(s, &MotionClientService::offsetChanged, this, [this](Axis axis, double offset) {
        record("offsetChanged", {axis, offset});
    });
    connect(s, &MotionClientService::positionLimitsEnableChanged, this, [this](Axis axis, bool enable) {
        record("positionLimitsEnableChanged", {axis, enable});
    });
    connect(s, &MotionClientService::userLimitsEnableChanged, this, [this](Axis axis, bool enable) {
        record("userLimitsEnableChanged", {axis, enable});
    });
    connect(s, &MotionClientService::systemLimitsEnableChanged, this, [this](Axis axis, bool enable) {
        record("systemLimitsEnableChanged", {axis, enable});
    });
    connect(s, &MotionClientService::limitChanged, this, [this](Axis axis, MotionRpc::LimitType type, double value) {
        record("limitChanged", {axis, type, value});
    });
    connect(s, &MotionClientService::stowPositionChanged, this, [this](double az, double el) {
        record("stowPositionChanged", {az, el});
    });
    connect(s, &MotionClientService::positionerCommSettingsChanged, this, [this](const QString& ip, quint16 port) {
        record("positionerCommSettingsChanged", {ip, port});
    });
    connect(s, &MotionClientService::positionerParamsChanged, this,
            [this](Axis axis, double maxVelocity, quint16 start, quint16 accel, quint16 ramp) {
                record("positionerParamsChanged", {axis, maxVelocity, start, accel, ramp});
            });
    connect(s, &MotionClientService::positionerPidChanged, this,
            [this](Axis axis, double kp, double ki, double il, double kvff) {
                record("positionerPidChanged", {axis, kp, ki, il, kvff});
            });
}

void TestMotionClientService::cleanup()
{
    subject.finish();
}

void TestMotionClientService::identity()
{
    QCOMPARE(subject->id(), QStringLiteral("{234DA63F-BEB1-458B-BBEF-E0F53662CE39}"));
    QCOMPARE(subject->name(), QStringLiteral("Motion Client Service"));
    QVERIFY(subject->dependencies().isEmpty());
    QCOMPARE(subject->startupType(), Common::Service::Automatic);
    QVERIFY(!subject->isRunning());
    // fromName finds only types registered under exactly this string, so the full namespace is
    // needed; the local alias MotionRpc would not do.
    for (const char* type : {"Zelvorin::Axis", "Zelvorin::StatusCode", "Zelvorin::Norvex::Motion::LimitType"})
        QVERIFY2(QMetaType::fromName(type).isValid(), type);
}

void TestMotionClientService::operations_data()
{
    addOutcomeRows(motionOperations());
}

void TestMotionClientService::operations()
{
    // The status is a code with a text whose last character lies outside ASCII. Reading c2 b0 as
    // Latin-1 would give two characters instead of one, so the text also checks the decoding.
    checkOutcomeRow(subject, motionOperations(), {12, QString::fromUtf8("Axis in fault \xc2\xb0")});
}

void TestMotionClientService::events_data()
{
    // A row carries the index into motionEventCases, not the case itself, which spares registering
    // MotionEventCase as a meta-type.
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("withStatus");
    for (int row = 0; row < int(motionEventCases().size()); ++row) {
        const MotionEventCase& event = motionEventCases()[size_t(row)];
        QTest::addRow("%s", event.tag) << row << false;
        // The status is placed inside the selected member, so an event without one can't have this
        // row. Ten of the eleven cases name a signal, which gives 21 rows.
        if (!event.signal.isEmpty())
            QTest::addRow("%s, member refused", event.tag) << row << true;
    }
}

// Each member of the event emits its own signal once with its values; the status it carries
// is not read, and an event with no member emits nothing.
void TestMotionClientService::events()
{
    QFETCH(int, row);
    QFETCH(bool, withStatus);
    const MotionEventCase& found = motionEventCases()[size_t(row)];
    MotionRpc::Event message;
    found.fill(message);
    if (withStatus) {
        // Asks the oneof Msg which member fill has selected, so one piece of code serves every
        // kind of event. The result is null when none is set, which is why withStatus is true only
        // for cases with a signal.
        const auto* field =
            message.GetReflection()->GetOneofFieldDescriptor(message, message.GetDescriptor()->FindOneofByName("Msg"));
        // Returns the member already in place, so the values from fill are kept and only the
        // status is added.
        google::protobuf::Message* member = message.GetReflection()->MutableMessage(&message, field);
        // Reflection returns the base Message type. The cast holds only while the field named
        // status exists in each member and has the type StatusReply; a member added without it
        // would give a null descriptor here.
        auto* status = static_cast<StatusReply*>(
            member->GetReflection()->MutableMessage(member, member->GetDescriptor()->FindFieldByName("status")));
        status->set_code(ErrorUnknown);
        status->set_description("stale");
    }
    // Built the same way with and without a status, so an error code in the member must not hold
    // back or alter the signal.
    QStringList expected;
    if (!found.signal.isEmpty())
        expected << signalLine(found.signal, found.arguments);

    // The order matters: the stream is started on a connected service, and checkEvent needs it
    // running before it can deliver the case and then the marker.
    subject.connect();
    subject->startAsyncStreams(subject.queue());
    checkEvent(subject, *log, {found.tag, shared(message), expected}, marker(), MotionMarkerLine);
}

void TestMotionClientService::streamStartsOnceAndStops_data()
{
    addStreamRows();
}

void TestMotionClientService::streamStartsOnceAndStops()
{
    QFETCH(bool, channel);
    QFETCH(bool, queue);
    // Each round has its own offset, so a line in the log can be traced to its round. Calling
    // mutable_offset selects the member even for round 0, whose value is the default, so that
    // round also causes a signal.
    const auto offset = [](int round) {
        return shared<MotionRpc::Event>(
            [round](MotionRpc::Event& event) { event.mutable_offset()->set_offset(round); });
    };
    // The axis is never set in the event, so it arrives as Az. The conversion to double matches
    // the signal's parameter type: round 3 gives offsetChanged with Az and 3.0.
    const auto line = [](int round) { return signalLine("offsetChanged", {Az, double(round)}); };
    checkStreamRestart(subject, {{"GetEvents", offset(0)}}, channel, queue, *log,
                       {offset, line, shared(marker()), MotionMarkerLine});
}

// The class is defined in this source file, so the generated moc code has to be included below it;
// without that include its meta-object would be undefined at link time.
NORVEX_GUILESS_TEST_MAIN(TestMotionClientService)
#include "tst_motionclientservice.moc"
