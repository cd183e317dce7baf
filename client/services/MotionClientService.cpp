/*
 * Wraps the controller's motion service: setters and move commands fill a request and send it
 * through one stub, while getters copy the reply's fields into the caller's reference arguments.
 * The returned status is the only report of how a call went. Changes made at the controller come
 * in on an event stream, which onEvent turns into one signal per event, narrowing values the same
 * way as the matching getter. The stub needs its channel from setChannel before startAsyncStreams
 * takes a stream factory from it.
 */
#include "services/MotionClientService.h"

#include "connection/AsyncClientStream.h"
#include "services/ClientStub.h"

#include "motion.grpc.pb.h"

namespace Zelvorin {

namespace MotionRpc = Norvex::Motion;
using MotionStub = MotionRpc::GrpcService::Stub;
using MotionEventStream = Grpc::AsyncClientStream<MotionRpc::EventRequest, MotionRpc::Event>;

namespace {

// The request of a getter that names only its axis.
template <class Request>
Request forAxis(Axis axis)
{
    // Request appears only in the return type and cannot be deduced, so each caller spells it out,
    // as in forAxis<MotionRpc::GetOffsetRequest>(axis).
    Request request;
    request.set_axis(axis);
    return request;
}

// The positioner keeps these values in 16 bits; the schema carries them as int32.
quint16 low16(std::int32_t value)
{
    // Keeps the lowest 16 bits: 5000 stays 5000, 70000 becomes 70000 - 65536 = 4464, and -1
    // becomes 65535. The conversion is silent, so the returned status does not show that a value
    // was outside 0 to 65535.
    return static_cast<quint16>(value);
}

} // namespace

// Reverse destruction order matters here: the stream is released before the stub that supplied its
// factory, so eventStream has to stay below stub.
struct MotionClientServicePrivate
{
    explicit MotionClientServicePrivate(Common::ServiceManager* manager)
        : manager(manager)
    {
    }

    Common::ServiceManager* manager;
    ClientStub<MotionRpc::GrpcService> stub;
    std::unique_ptr<MotionEventStream> eventStream;
};

MotionClientService::MotionClientService(Common::ServiceManager* manager, QObject* parent)
    : ClientService(Identity, parent)
{
    // These enums are signal arguments or shared motion types; registering them by name lets Qt
    // copy them when a signal is queued to a receiver in another thread.
    qRegisterMetaType<Axis>();
    qRegisterMetaType<StatusCode>();
    qRegisterMetaType<MotionRpc::LimitType>();
    d = std::make_unique<MotionClientServicePrivate>(manager);
}

// The private struct is complete at this point, which the unique_ptr needs in order to delete it;
// defaulting the destructor in the header would not compile for users of the class.
MotionClientService::~MotionClientService() = default;

void MotionClientService::setChannel(std::shared_ptr<grpc::Channel> channel)
{
    // The shared pointer is moved on, so this method's own parameter is empty afterwards and must
    // not be used below this call.
    d->stub.setChannel(std::move(channel), watch());
}

void MotionClientService::startAsyncStreams(grpc::CompletionQueue* queue)
{
    // The callback calls onEvent directly and not through a Qt connection, so the signals are
    // emitted on whichever thread delivers the stream's events. It captures this, so the stream
    // must not outlive the service.
    startStream(
        d->eventStream, queue, d->stub.streamFactory(&MotionStub::AsyncGetEvents),
        [this](MotionRpc::Event& event) { onEvent(event); }, QStringLiteral("Motion Event"));
}

void MotionClientService::stopAsyncStreams()
{
    stopStream(d->eventStream);
}

Core::Status MotionClientService::clearFaults()
{
    return d->stub.call(&MotionStub::ClearFaults, MotionRpc::ClearFaultsRequest());
}

Core::Status MotionClientService::enableServoPower(const bool& enable)
{
    MotionRpc::EnableServoPowerRequest request;
    request.set_enable(enable);
    return d->stub.call(&MotionStub::EnableServoPower, request);
}

// Sets the mode of the one axis named; a caller that wants several axes changed makes a call for
// each.
Core::Status MotionClientService::setOpMode(Axis axis, const AxisOpMode& mode)
{
    MotionRpc::SetOpModeRequest request;
    request.set_axis(axis);
    request.set_mode(mode);
    return d->stub.call(&MotionStub::SetOpMode, request);
}

Core::Status MotionClientService::getOffset(Axis axis, double& offset)
{
    return d->stub.call(&MotionStub::GetOffset, forAxis<MotionRpc::GetOffsetRequest>(axis),
                        [&](const auto& reply) { offset = reply.offset(); });
}

Core::Status MotionClientService::setOffset(Axis axis, const double& offset)
{
    MotionRpc::SetOffsetRequest request;
    request.set_axis(axis);
    request.set_offset(offset);
    return d->stub.call(&MotionStub::SetOffset, request);
}

// Both values come from one reply, so they belong to the same read. The request carries no axis.
Core::Status MotionClientService::getStowPosition(double& az, double& el)
{
    return d->stub.call(&MotionStub::GetStowPosition, MotionRpc::GetStowPositionRequest(), [&](const auto& reply) {
        az = reply.az();
        el = reply.el();
    });
}

Core::Status MotionClientService::setStowPosition(const double& az, const double& el)
{
    MotionRpc::SetStowPositionRequest request;
    request.set_az(az);
    request.set_el(el);
    return d->stub.call(&MotionStub::SetStowPosition, request);
}

Core::Status MotionClientService::getLimitsEnable(Axis axis, bool& enable)
{
    // The three limit-enable getters send the same request type and differ only in the stub
    // method, so a mixed-up method would still compile. This one has no setter beside it in the
    // class, while the user and system switches have both.
    return d->stub.call(&MotionStub::GetLimitsEnable, forAxis<MotionRpc::GetPositionLimitsEnableRequest>(axis),
                        [&](const auto& reply) { enable = reply.enable(); });
}

Core::Status MotionClientService::getUserPositionLimitsEnable(Axis axis, bool& enable)
{
    return d->stub.call(&MotionStub::GetUserPositionLimitsEnable,
                        forAxis<MotionRpc::GetPositionLimitsEnableRequest>(axis),
                        [&](const auto& reply) { enable = reply.enable(); });
}

Core::Status MotionClientService::setUserPositionLimitsEnable(Axis axis, const bool& enable)
{
    MotionRpc::SetPositionLimitsEnableRequest request;
    request.set_axis(axis);
    request.set_enable(enable);
    // The request type is shared with setSystemPositionLimitsEnable and so does not tell the two
    // calls apart. The name is given as text and has to be kept in step with the method pointer
    // after it.
    return d->stub.callNamed("SetUserPositionLimitsEnable", &MotionStub::SetUserPositionLimitsEnable, request);
}

Core::Status MotionClientService::getSystemPositionLimitsEnable(Axis axis, bool& enable)
{
    return d->stub.call(&MotionStub::GetSystemPositionLimitsEnable,
                        forAxis<MotionRpc::GetPositionLimitsEnableRequest>(axis),
                        [&](const auto& reply) { enable = reply.enable(); });
}

Core::Status MotionClientService::setSystemPositionLimitsEnable(Axis axis, const bool& enable)
{
    MotionRpc::SetPositionLimitsEnableRequest request;
    request.set_axis(axis);
    request.set_enable(enable);
    // Same request type as the user switch; text and method pointer must both say System.
    return d->stub.callNamed("SetSystemPositionLimitsEnable", &MotionStub::SetSystemPositionLimitsEnable, request);
}

// Type and axis together pick the value: the same type on another axis is a separate limit.
// limitChanged carries the same pair, so a listener can match an event to what it read here.
Core::Status MotionClientService::getLimit(Axis axis, MotionRpc::LimitType type, double& value)
{
    MotionRpc::GetLimitRequest request;
    request.set_type(type);
    request.set_axis(axis);
    return d->stub.call(&MotionStub::GetLimit, request, [&](const auto& reply) { value = reply.value(); });
}

Core::Status MotionClientService::setLimit(Axis axis, MotionRpc::LimitType type, const double& value)
{
    MotionRpc::SetLimitRequest request;
    request.set_type(type);
    request.set_axis(axis);
    request.set_value(value);
    return d->stub.call(&MotionStub::SetLimit, request);
}

Core::Status MotionClientService::setAutoAcquire(Axis axis, const bool& enable)
{
    MotionRpc::SetAutoAcquireRequest request;
    request.set_axis(axis);
    request.set_enable(enable);
    return d->stub.call(&MotionStub::SetAutoAcquire, request);
}

Core::Status MotionClientService::movePositionAbsolute(Axis axis, const double& position, double velocity, double accel,
                                                       double decel)
{
    // Differs from movePositionRelative only in the type tag. The position goes out as given in
    // both cases; the client does not add or subtract a current position, so a relative move needs
    // no read beforehand.
    return movePosition(MotionRpc::MovePositionRequest::Absolute, axis, position, velocity, accel, decel);
}

Core::Status MotionClientService::movePositionRelative(Axis axis, const double& position, double velocity, double accel,
                                                       double decel)
{
    return movePosition(MotionRpc::MovePositionRequest::Relative, axis, position, velocity, accel, decel);
}

// Uses its own request rather than movePosition because there is no target position to send.
Core::Status MotionClientService::moveVelocity(Axis axis, const double& velocity, double accel, double decel)
{
    MotionRpc::MoveVelocityRequest request;
    request.set_axis(axis);
    request.set_velocity(velocity);
    request.set_accel(accel);
    request.set_decel(decel);
    return d->stub.call(&MotionStub::MoveVelocity, request);
}

Core::Status MotionClientService::getPositionerCommSettings(QString& ip, quint16& port)
{
    return d->stub.call(&MotionStub::GetPositionerCommSettings, MotionRpc::GetPositionerCommSettingsRequest(),
                        [&](const auto& reply) {
                            ip = QString::fromStdString(reply.ip());
                            // The schema's int32 is cut to the port's 16 bits; onEvent does the
                            // same for its signal, so both give the same number.
                            port = low16(reply.port());
                        });
}

Core::Status MotionClientService::setPositionerCommSettings(const QString& ip, quint16 port)
{
    MotionRpc::SetPositionerCommSettingsRequest request;
    request.set_ip(ip.toStdString());
    // Widening quint16 to the schema's int32 loses nothing: 65535 is sent as 65535.
    request.set_port(port);
    return d->stub.call(&MotionStub::SetPositionerCommSettings, request);
}

Core::Status MotionClientService::getPositionerParams(Axis axis, double& maxVelocity, quint16& start, quint16& accel,
                                                      quint16& ramp)
{
    return d->stub.call(&MotionStub::GetPositionerParams, forAxis<MotionRpc::GetPositionerParamsRequest>(axis),
                        [&](const auto& reply) {
                            // The velocity is passed on as a double, unlike the three values
                            // below, which go through low16.
                            maxVelocity = reply.maxvelocity();
                            start = low16(reply.start());
                            accel = low16(reply.accel());
                            ramp = low16(reply.ramp());
                        });
}

Core::Status MotionClientService::setPositionerParams(Axis axis, double maxVelocity, quint16 start, quint16 accel,
                                                      quint16 ramp)
{
    // The four values travel in one request, so a caller that wants to change a single one has to
    // supply the other three too, for example from getPositionerParams.
    MotionRpc::SetPositionerParamsRequest request;
    request.set_axis(axis);
    request.set_maxvelocity(maxVelocity);
    request.set_start(start);
    request.set_accel(accel);
    request.set_ramp(ramp);
    return d->stub.call(&MotionStub::SetPositionerParams, request);
}

Core::Status MotionClientService::getPositionerPid(Axis axis, double& kp, double& ki, double& il, double& kvff)
{
    return d->stub.call(&MotionStub::GetPositionerPid, forAxis<MotionRpc::GetPositionerPidRequest>(axis),
                        [&](const auto& reply) {
                            kp = reply.kp();
                            ki = reply.ki();
                            il = reply.il();
                            kvff = reply.kvff();
                        });
}

Core::Status MotionClientService::setPositionerPid(Axis axis, double kp, double ki, double il, double kvff)
{
    // All four values are set on each call; there is no way here to send just one of them.
    MotionRpc::SetPositionerPidRequest request;
    request.set_axis(axis);
    request.set_kp(kp);
    request.set_ki(ki);
    request.set_il(il);
    request.set_kvff(kvff);
    return d->stub.call(&MotionStub::SetPositionerPid, request);
}

// Common end of the absolute and relative moves. Position, velocity, accel and decel are all
// doubles, so the compiler does not notice if two of them are swapped; keep the order the same
// here and in both callers.
Core::Status MotionClientService::movePosition(MotionRpc::MovePositionRequest::MoveType type, Axis axis,
                                               double position, double velocity, double accel, double decel)
{
    MotionRpc::MovePositionRequest request;
    request.set_type(type);
    request.set_axis(axis);
    request.set_position(position);
    request.set_velocity(velocity);
    request.set_accel(accel);
    request.set_decel(decel);
    return d->stub.call(&MotionStub::MovePosition, request);
}

// The event has no type field: the member that is set says what changed.
void MotionClientService::onEvent(MotionRpc::Event& event)
{
    // Msg_case names the one member of the oneof that is set, so exactly one branch applies. There
    // is no default, which lets a compiler that checks enum switches point out a newly added
    // member.
    switch (event.Msg_case()) {
    case MotionRpc::Event::kOffset:
        emit offsetChanged(event.offset().axis(), event.offset().offset());
        break;
    case MotionRpc::Event::kLimitsEnable:
        emit positionLimitsEnableChanged(event.limitsenable().axis(), event.limitsenable().enable());
        break;
    case MotionRpc::Event::kUserLimitsEnable:
        emit userLimitsEnableChanged(event.userlimitsenable().axis(), event.userlimitsenable().enable());
        break;
    case MotionRpc::Event::kSystemLimitsEnable:
        emit systemLimitsEnableChanged(event.systemlimitsenable().axis(), event.systemlimitsenable().enable());
        break;
    case MotionRpc::Event::kLimit:
        emit limitChanged(event.limit().axis(), event.limit().type(), event.limit().value());
        break;
    case MotionRpc::Event::kStow:
        emit stowPositionChanged(event.stow().az(), event.stow().el());
        break;
    case MotionRpc::Event::kPositionerComm:
        // The string is converted and the port narrowed before emitting, so listeners get Qt
        // values and hold nothing that refers to the stream's message.
        emit positionerCommSettingsChanged(QString::fromStdString(event.positionercomm().ip()),
                                           low16(event.positionercomm().port()));
        break;
    // The event reuses the getter's reply message, here with its axis read too. The braces give
    // the local reference its own scope, since a later case label may not jump past its
    // initialization.
    case MotionRpc::Event::kPositionerParams: {
        const MotionRpc::GetPositionerParamsReply& params = event.positionerparams();
        emit positionerParamsChanged(params.axis(), params.maxvelocity(), low16(params.start()), low16(params.accel()),
                                     low16(params.ramp()));
        break;
    }
    case MotionRpc::Event::kPositionerPid: {
        const MotionRpc::GetPositionerPidReply& pid = event.positionerpid();
        emit positionerPidChanged(pid.axis(), pid.kp(), pid.ki(), pid.il(), pid.kvff());
        break;
    }
    // Reached when no member is set, which is also how protobuf reports a member that this build's
    // schema does not know. Nothing is emitted then.
    case MotionRpc::Event::MSG_NOT_SET:
        break;
    }
}

} // namespace Zelvorin
