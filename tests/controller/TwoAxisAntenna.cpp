#include "TwoAxisAntenna.h"

#include "motion.pb.h"

#include <algorithm>
#include <cmath>

namespace Zelvorin::Testing {

using Norvex::Motion::MovePositionRequest;
using Norvex::Motion::MoveVelocityRequest;

bool TwoAxisAntenna::command(const google::protobuf::Message& request)
{
    if (const auto* move = dynamic_cast<const MovePositionRequest*>(&request)) {
        const bool relative = move->type() == MovePositionRequest::Relative;
        for (int index = 0; index < 2; ++index) {
            if (move->axis() == index || move->axis() == Zelvorin::AllAxes)
                commandPosition(axes[index], relative, move->position(), move->velocity());
        }
        return true;
    }
    if (const auto* move = dynamic_cast<const MoveVelocityRequest*>(&request)) {
        for (int index = 0; index < 2; ++index) {
            if (move->axis() == index || move->axis() == Zelvorin::AllAxes) {
                axes[index].velocityMode = true;
                axes[index].commandVelocity = move->velocity();
            }
        }
        return true;
    }
    return false;
}

void TwoAxisAntenna::commandPosition(Axis& axis, bool relative, double position, double speed)
{
    axis.velocityMode = false;
    axis.targetPosition = relative ? axis.position + position : position;
    axis.commandVelocity = speed != 0.0 ? std::fabs(speed) : DefaultSpeed;
}

void TwoAxisAntenna::advance(Axis& axis, double seconds)
{
    if (axis.velocityMode) {
        axis.velocity = axis.commandVelocity;
        axis.position += axis.velocity * seconds;
        return;
    }
    const double remaining = axis.targetPosition - axis.position;
    const double stepLength = std::min(std::fabs(remaining), axis.commandVelocity * seconds);
    const double direction = remaining < 0.0 ? -1.0 : 1.0;
    axis.position += direction * stepLength;
    axis.velocity = seconds > 0.0 ? direction * stepLength / seconds : 0.0;
}

Norvex::Status::Status TwoAxisAntenna::step(std::chrono::duration<double> elapsed)
{
    Norvex::Status::Status status;
    status.set_time(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count());
    status.set_servomode(Zelvorin::SM_On);
    for (int index = 0; index < 2; ++index) {
        Axis& axis = axes[index];
        advance(axis, elapsed.count());
        Norvex::Status::AxisStatus* out = status.add_axis();
        out->set_axis(static_cast<Zelvorin::Axis>(index));
        out->set_positioncommand(axis.velocityMode ? axis.position : axis.targetPosition);
        out->set_positionactual(axis.position);
        // The raw encoders read apart from the shown positions, as behind an offset.
        out->set_positionencoder(axis.position + (index == 0 ? 10.0 : 5.0));
        out->set_velocitycommand(axis.velocityMode ? axis.commandVelocity : 0.0);
        out->set_velocityactual(axis.velocity);
        out->set_servookay(true);
        out->set_connected(true);
    }
    return status;
}

} // namespace Zelvorin::Testing
