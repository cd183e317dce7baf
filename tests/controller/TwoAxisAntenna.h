#pragma once

#include "status.pb.h"

#include <google/protobuf/message.h>

#include <array>
#include <chrono>

namespace Zelvorin::Testing {

// A plain two-axis positioner: each axis moves toward its commanded position at the
// commanded speed, or runs at the commanded velocity.
class TwoAxisAntenna
{
public:
    // Takes a MovePosition, MoveVelocity or SetOpMode request of the motion service; false for
    // others. The status reports the mode last set (AOM_Invalid until one is).
    bool command(const google::protobuf::Message& request);
    // Advances the axes by `elapsed` and describes them as the status stream does.
    Norvex::Status::Status step(std::chrono::duration<double> elapsed);
    // Adds a track section with this many receiving channels (none at first), the last one
    // active, whose errors, RSSI and bandwidths wander slowly so charts have something to show.
    void setTrackChannels(int count);
    // The mode last set on an axis (AxisOpMode; AOM_Invalid until one is).
    int mode(int axis) const { return axes.at(axis).mode; }
    // Stops the axis where it stands.
    void hold(int axis);

private:
    struct Axis
    {
        bool velocityMode = false;
        double position = 0.0;
        double velocity = 0.0;
        double targetPosition = 0.0;
        double commandVelocity = 0.0;
        int mode = 0; // AxisOpMode
    };

    static constexpr double DefaultSpeed = 5.0; // degrees per second when a move names none

    void commandPosition(Axis& axis, bool relative, double position, double speed);
    static void advance(Axis& axis, double seconds);
    static void describeModes(int active, Norvex::Status::AxisModeState& states);

    void describeTrack(Norvex::Status::TrackStatus& track) const;

    std::array<Axis, 2> axes;
    int trackChannels = 0;
    double clock = 0.0; // seconds of simulated time
};

} // namespace Zelvorin::Testing
