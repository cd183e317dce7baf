/*
 * Simulates a two-axis antenna in memory. Commands do not move anything themselves: they store a
 * target, a speed or a mode per axis, and step then advances both axes by the elapsed time and
 * reports the outcome as a status message. An axis follows either a velocity or a target position,
 * and the latest motion command decides which. Track channels, when there are some, get smooth
 * made-up readings from the accumulated time.
 */
#include "TwoAxisAntenna.h"

#include "motion.pb.h"

#include <algorithm>
#include <cmath>

namespace Zelvorin::Testing {

using Norvex::Motion::MovePositionRequest;
using Norvex::Motion::MoveVelocityRequest;
using Norvex::Motion::SetOpModeRequest;

// Finds the request's kind by trying each known type in turn; false means that it was none of
// them. A known request naming neither axis 0, axis 1 nor all axes changes nothing but still
// returns true.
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
                // The sign is kept here, since it gives the direction in velocity mode.
                axes[index].commandVelocity = move->velocity();
            }
        }
        return true;
    }
    if (const auto* mode = dynamic_cast<const SetOpModeRequest*>(&request)) {
        for (int index = 0; index < 2; ++index) {
            if (mode->axis() == index || mode->axis() == Zelvorin::AllAxes)
                axes[index].mode = mode->mode();
        }
        return true;
    }
    return false;
}

void TwoAxisAntenna::commandPosition(Axis& axis, bool relative, double position, double speed)
{
    axis.velocityMode = false;
    // A relative move counts from where the axis is now, not from an unfinished target: at 10 on
    // the way to 30, a relative move of 5 ends at 15.
    axis.targetPosition = relative ? axis.position + position : position;
    // The speed loses its sign because advance takes the direction from the target. Zero selects
    // the default speed, as the axis would otherwise never arrive.
    axis.commandVelocity = speed != 0.0 ? std::fabs(speed) : DefaultSpeed;
}

void TwoAxisAntenna::hold(int axis)
{
    Axis& held = axes.at(axis);
    held.velocityMode = false;
    // Making the current position the target leaves advance no distance to cover, so the axis
    // stays put until the next motion command.
    held.targetPosition = held.position;
    held.commandVelocity = 0.0;
    held.velocity = 0.0;
}

void TwoAxisAntenna::advance(Axis& axis, double seconds)
{
    if (axis.velocityMode) {
        axis.velocity = axis.commandVelocity;
        axis.position += axis.velocity * seconds;
        return;
    }
    const double remaining = axis.targetPosition - axis.position;
    // The step is capped at the remaining distance, so the axis lands on its target without
    // overshooting. From 0 to 10 at speed 4, one-second steps reach 4, 8 and 10, with reported
    // velocities of 4, 4 and 2, then 0.
    const double stepLength = std::min(std::fabs(remaining), axis.commandVelocity * seconds);
    const double direction = remaining < 0.0 ? -1.0 : 1.0;
    axis.position += direction * stepLength;
    // A step of no duration would divide by zero, so it reports no velocity.
    axis.velocity = seconds > 0.0 ? direction * stepLength / seconds : 0.0;
}

// Every mode can be chosen; the one last set is active.
void TwoAxisAntenna::describeModes(int active, Norvex::Status::AxisModeState& states)
{
    const auto state = [active](int mode) { return mode == active ? Zelvorin::AOMS_Active : Zelvorin::AOMS_Inactive; };
    states.set_standby(state(Zelvorin::AOM_Standby));
    states.set_manual(state(Zelvorin::AOM_Manual));
    states.set_slave(state(Zelvorin::AOM_Slave));
    states.set_search(state(Zelvorin::AOM_Search));
    states.set_track(state(Zelvorin::AOM_Track));
}

void TwoAxisAntenna::setTrackChannels(int count)
{
    // A negative count becomes 0, which makes step leave the track part out of the status.
    trackChannels = std::max(0, count);
}

void TwoAxisAntenna::describeTrack(Norvex::Status::TrackStatus& track) const
{
    // The last channel is the active one: with three channels this is 2.
    track.set_activechannel(trackChannels - 1);
    for (int index = 0; index < trackChannels; ++index) {
        Norvex::Status::TrackChannelStatus* channel = track.add_channels();
        // Each channel runs one second ahead of the one before, so their curves differ at the same
        // moment.
        const double phase = clock + index;
        channel->set_channel(index);
        channel->set_frequencyband("S-Band");
        channel->set_frequency(2200.0 + 50.0 * index);
        // Channel 0 swings between -73 and -67, and each further channel sits 1 lower.
        channel->set_rssi(-70.0 + 3.0 * std::sin(phase * 0.7) - index);
        channel->mutable_error()->set_az(0.05 * std::sin(phase * 1.3));
        channel->mutable_error()->set_el(0.03 * std::cos(phase * 0.9));
        channel->mutable_dynamicbandwidth()->set_az(2.0 + 0.5 * std::sin(phase * 0.4));
        channel->mutable_dynamicbandwidth()->set_el(1.5 + 0.4 * std::cos(phase * 0.5));
        channel->mutable_dynamicsestimate()->set_az(1.0 + 0.3 * std::sin(phase * 0.3));
        channel->mutable_dynamicsestimate()->set_el(0.8 + 0.2 * std::cos(phase * 0.6));
        channel->set_isacquired(true);
        channel->set_strobesvalid(true);
        channel->set_beamwidth(1.2);
        channel->set_receiverconnected(true);
        channel->set_enabled(true);
    }
}

Norvex::Status::Status TwoAxisAntenna::step(std::chrono::duration<double> elapsed)
{
    // Advanced before the status is filled, so the track readings belong to the end of this step.
    // It follows the elapsed time passed in, whereas the status time comes from the system clock.
    clock += elapsed.count();
    Norvex::Status::Status status;
    status.set_time(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    status.set_servomode(Zelvorin::SM_On);
    for (int index = 0; index < 2; ++index) {
        Axis& axis = axes[index];
        advance(axis, elapsed.count());
        Norvex::Status::AxisStatus* out = status.add_axis();
        out->set_axis(static_cast<Zelvorin::Axis>(index));
        // Velocity mode has no target, so the actual position stands in for the command.
        out->set_positioncommand(axis.velocityMode ? axis.position : axis.targetPosition);
        out->set_positionactual(axis.position);
        // The raw encoders read apart from the shown positions, as behind an offset.
        out->set_positionencoder(axis.position + (index == 0 ? 10.0 : 5.0));
        // During a position move this stays 0 while the actual velocity shows the motion.
        out->set_velocitycommand(axis.velocityMode ? axis.commandVelocity : 0.0);
        out->set_velocityactual(axis.velocity);
        out->set_servookay(true);
        out->set_connected(true);
        // The mode is reported back but does not influence how advance moves the axis.
        out->set_modeactive(static_cast<Zelvorin::AxisOpMode>(axis.mode));
        describeModes(axis.mode, *out->mutable_modestate());
    }
    if (trackChannels > 0)
        describeTrack(*status.mutable_track());
    return status;
}

} // namespace Zelvorin::Testing
