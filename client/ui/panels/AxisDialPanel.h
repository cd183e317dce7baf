#pragma once

#include "app/ValueRead.h"
#include "ui/widgets/FrameGate.h"

#include "common.pb.h"
#include "motion.pb.h"

#include <QWidget>

#include <array>

namespace Zelvorin {

class AppData;
class ChannelFollower;
class Dial;
class DialNeedle;
class DialReadout;

// One antenna axis on a dial: command, actual and slave needles, velocity and slave readouts,
// the soft limits as red zones, the at-limit flags and, for elevation, the multipath clip.
// Slots only store values; the dial repaints at most once a frame, and only when what it shows
// changed by a pixel or a digit.
class AxisDialPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RefreshMs = FrameGate::StreamIntervalMs;

    AxisDialPanel(AppData& data, Axis axis, QWidget* parent = nullptr);
    ~AxisDialPanel() override;

    Dial* dial() const { return dialWidget; }
    DialNeedle* commandNeedle() const { return command; }
    DialNeedle* actualNeedle() const { return actual; }
    DialNeedle* slaveNeedle() const { return slave; }
    DialReadout* velocityReadout() const { return velocity; }
    DialReadout* slaveReadout() const { return slaveValue; }
    FrameGate* frameGate() const { return refresh; }

    // Velocity as the readout shows it: cut, not rounded, to two decimals.
    static QString velocityText(double velocity);

public slots:
    void onStreamsStarted();
    void onPositionChanged(Zelvorin::Axis axis, double position);
    void onPositionOffsetChanged(Zelvorin::Axis axis, double position);
    void onPositionCommandChanged(Zelvorin::Axis axis, double position);
    void onVelocityChanged(Zelvorin::Axis axis, double velocity);
    void onSlaveChanged(Zelvorin::Axis axis, bool valid, double angle);
    void onSoftLimitMinChanged(Zelvorin::Axis axis, bool atlimit);
    void onSoftLimitMaxChanged(Zelvorin::Axis axis, bool atlimit);
    void onHardLimitMinChanged(Zelvorin::Axis axis, bool atlimit);
    void onHardLimitMaxChanged(Zelvorin::Axis axis, bool atlimit);
    void onLimitsEnableChanged(Zelvorin::Axis axis, bool enable);
    void onLimitsChanged(Zelvorin::Axis axis, Zelvorin::Norvex::Motion::LimitType type, double value);
    void onMpcChanged();

    // Whether the limits the dial draws were all read; when not, it draws none.
    bool limitsRead() const;

private:
    enum LimitRead { EnableRead, MinimumRead, MaximumRead, LimitReads };

    double wrapped(double angle) const;
    void takeLimit(LimitRead which, const ValueRead<double>& limit);
    void showLimits();

    AppData& data;
    Axis axis;
    ChannelFollower* follower = nullptr;
    FrameGate* refresh;
    Dial* dialWidget;
    DialNeedle* command;
    DialNeedle* actual;
    DialNeedle* slave;
    DialReadout* velocity;
    DialReadout* slaveValue;
    bool limitsEnable = false;
    std::array<bool, LimitReads> limitsUnread{};
};

} // namespace Zelvorin
