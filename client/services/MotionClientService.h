/*
 * Declares a Qt service that sends motion commands and settings to the controller and announces
 * changes as signals. Each request method returns a status, and getters hand their values back
 * through reference arguments. The streams are started and stopped separately from the calls, and
 * the signals stem from the event stream, not from the setters themselves. gRPC stub and stream
 * stay in a private struct, so users of this header do not need the generated service code.
 */
#pragma once

#include "services/ClientService.h"

#include "Zelvorin/Core/Status.h"
#include "common.pb.h"
#include "motion.pb.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace Zelvorin {

namespace Common {
// A declaration is enough, as the header only passes a pointer to it.
class ServiceManager;
}

struct MotionClientServicePrivate;

// Commands the antenna's axes, reads and sets their offsets, limits, stow position and
// positioner settings, and passes the controller's motion events on as signals.
class MotionClientService : public ClientService
{
    Q_OBJECT

public:
    // The key it is registered under, so callers look it up by its class.
    static constexpr const ClientServiceIdentity& Identity = ClientServiceIds::Motion;

    explicit MotionClientService(Common::ServiceManager* manager, QObject* parent = nullptr);
    // Defined in the source file, where the private struct is complete.
    ~MotionClientService() override;

    void setChannel(std::shared_ptr<grpc::Channel> channel) override;
    // Call after setChannel: the stream's factory comes from the stub.
    void startAsyncStreams(grpc::CompletionQueue* queue) override;
    void stopAsyncStreams() override;

    Core::Status clearFaults();
    Core::Status enableServoPower(const bool& enable);
    Core::Status setOpMode(Axis axis, const AxisOpMode& mode);
    Core::Status getOffset(Axis axis, double& offset);
    Core::Status setOffset(Axis axis, const double& offset);
    Core::Status getStowPosition(double& az, double& el);
    Core::Status setStowPosition(const double& az, const double& el);
    // Read-only here; the user and system switches below have setters.
    Core::Status getLimitsEnable(Axis axis, bool& enable);
    Core::Status getUserPositionLimitsEnable(Axis axis, bool& enable);
    Core::Status setUserPositionLimitsEnable(Axis axis, const bool& enable);
    Core::Status getSystemPositionLimitsEnable(Axis axis, bool& enable);
    Core::Status setSystemPositionLimitsEnable(Axis axis, const bool& enable);
    Core::Status getLimit(Axis axis, Norvex::Motion::LimitType type, double& value);
    Core::Status setLimit(Axis axis, Norvex::Motion::LimitType type, const double& value);
    Core::Status setAutoAcquire(Axis axis, const bool& enable);
    Core::Status movePositionAbsolute(Axis axis, const double& position, double velocity, double accel, double decel);
    // The position is sent unchanged, marked as relative.
    Core::Status movePositionRelative(Axis axis, const double& position, double velocity, double accel, double decel);
    Core::Status moveVelocity(Axis axis, const double& velocity, double accel, double decel);
    Core::Status getPositionerCommSettings(QString& ip, quint16& port);
    Core::Status setPositionerCommSettings(const QString& ip, quint16 port);
    // The quint16 values are the low 16 bits of the reply's int32 fields.
    Core::Status getPositionerParams(Axis axis, double& maxVelocity, quint16& start, quint16& accel, quint16& ramp);
    Core::Status setPositionerParams(Axis axis, double maxVelocity, quint16 start, quint16 accel, quint16 ramp);
    Core::Status getPositionerPid(Axis axis, double& kp, double& ki, double& il, double& kvff);
    Core::Status setPositionerPid(Axis axis, double kp, double ki, double il, double kvff);

signals:
    // An event changes one axis, so listeners compare the axis before using the value.
    void offsetChanged(Zelvorin::Axis axis, double offset);
    void positionLimitsEnableChanged(Zelvorin::Axis axis, bool enable);
    void userLimitsEnableChanged(Zelvorin::Axis axis, bool enable);
    void systemLimitsEnableChanged(Zelvorin::Axis axis, bool enable);
    void limitChanged(Zelvorin::Axis axis, Zelvorin::Norvex::Motion::LimitType type, double value);
    void stowPositionChanged(double az, double el);
    // Port narrowed as in getPositionerCommSettings.
    void positionerCommSettingsChanged(QString ip, quint16 port);
    void positionerParamsChanged(Zelvorin::Axis axis, double maxVelocity, quint16 start, quint16 accel, quint16 ramp);
    void positionerPidChanged(Zelvorin::Axis axis, double kp, double ki, double il, double kvff);

private slots:
    // Takes a reference to the stream's message, which is read only during the call.
    void onEvent(Zelvorin::Norvex::Motion::Event& event);

private:
    // Shared by both position moves; type tells them apart.
    Core::Status movePosition(Norvex::Motion::MovePositionRequest::MoveType type, Axis axis, double position,
                              double velocity, double accel, double decel);

    // Sole owner of the stub and the event stream; created in the constructor and kept for the
    // object's lifetime.
    std::unique_ptr<MotionClientServicePrivate> d;
};

} // namespace Zelvorin
