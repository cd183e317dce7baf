/*
 * Feeds one axis of the controller's status into a dial. Status signals run slots that drop the
 * other axis and store angles, texts and flags, while a frame gate gathers the repaint requests of
 * positions, velocity and slave. When the streams start, the panel fills itself from the last
 * status and reads the limit switch and the two soft limits as separate loads. Their results and
 * later limit events meet in one array of unread flags, which decides whether limit zones are
 * drawn. The limit events are linked before those reads start, so a change made meanwhile is
 * heard.
 */
#include "ui/panels/AxisDialPanel.h"

#include "angles/Angles.h"
#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "services/MotionClientService.h"
#include "ui/widgets/Dial.h"
#include "ui/widgets/DialNeedle.h"
#include "ui/widgets/DialReadout.h"
#include "ui/widgets/FrameGate.h"
#include "ui/widgets/UnreadMark.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Zelvorin {

using Norvex::Motion::LimitType;

namespace {

const QColor CommandColor(255, 64, 0);
const QColor ActualColor(70, 130, 180);
const QColor SlaveColor(0, 255, 0);
// Colours the slave readout while no valid slave angle exists; with one, the readout takes the
// colour of the slave needle.
const QColor NoSlaveColor(255, 0, 0);

// A limit as the controller has it, with how its read went.
ValueRead<double> readLimit(MotionClientService& motion, Axis axis, LimitType type)
{
    ValueRead<double> read;
    // The value comes back through the reference and means something only if the status is good,
    // so the two travel together.
    read.status = motion.getLimit(axis, type, read.value);
    return read;
}

// The soft limits and the system's cable wrap limits, read when the limits are switched.
struct WrapLimits
{
    ValueRead<double> minimum;
    ValueRead<double> maximum;
    // These two go to the cable wrap display; the two above bound the dial's own limit zone.
    ValueRead<double> wrapMinimum;
    ValueRead<double> wrapMaximum;
    // The first read that failed, for the tries.
    Core::Status status;
};

// The loads of the panel: those of a stream start (the switch and each soft limit, side by side),
// and the one of a switch of the limits.
enum DialLoad { DialStartLoad, DialMinimumLoad, DialMaximumLoad, DialLimitsLoad };

} // namespace

// Builds the needles and readouts, sets the scale for the axis, then connects the status model and
// last the services. The parameters hide the members of the same name, so the lambdas below write
// this->axis and this->data.
AxisDialPanel::AxisDialPanel(AppData& data, Axis axis, QWidget* parent)
    : QWidget(parent)
    , data(data)
    , axis(axis)
    , dialWidget(new Dial)
    , command(new DialNeedle(this))
    , actual(new DialNeedle(this))
    , slave(new DialNeedle(this))
    , velocity(new DialReadout(Qt::AlignLeft | Qt::AlignTop, this))
    , slaveValue(new DialReadout(Qt::AlignRight | Qt::AlignBottom, this))
{
    command->setObjectName(QStringLiteral("CommandPositionNeedle"));
    command->setColor(CommandColor);
    command->setName(tr("Command"));
    actual->setObjectName(QStringLiteral("ActualPositionNeedle"));
    actual->setColor(ActualColor);
    actual->setName(tr("Actual"));
    slave->setObjectName(QStringLiteral("SlavePositionNeedle"));
    slave->setName(tr("Slave"));
    slave->setColor(SlaveColor);
    slave->setVisible(false);

    dialWidget->setSubLabel(tr("[Degrees]"));
    if (axis == El) {
        dialWidget->setLabel(tr("Elevation"));
        // The display range is the turn that wrapped() maps elevation into, -90 to 270. Change one
        // and the other must follow, or angles fall outside the scale.
        dialWidget->setDisplayStartAngle(-90);
        dialWidget->setDisplayStopAngle(270);
        dialWidget->setOffset(-90);
        dialWidget->setStartAngle(-30);
        dialWidget->setStopAngle(210);
        // Elevation has its limit indicators from the start; azimuth gets them in showLimits, once
        // its limits are read and switched on.
        dialWidget->setHasLimitIndicators(true);
        dialWidget->setMpcEnable(false);
        dialWidget->setMpcActive(false);
        dialWidget->setMpcAngle(0);
    } else {
        dialWidget->setLabel(tr("Azimuth"));
        // The same pairing as for elevation: wrapped() maps azimuth into 0 to 360.
        dialWidget->setDisplayStartAngle(0);
        dialWidget->setDisplayStopAngle(360);
        dialWidget->setOffset(0);
        dialWidget->setStartAngle(0);
        dialWidget->setStopAngle(360);
    }

    velocity->setLabelColor(Qt::white);
    velocity->setValueColor(Qt::white);
    velocity->setLabel(tr("Velocity"));
    velocity->setValue(QStringLiteral("0.00"));
    // The readout starts the way onSlaveChanged leaves it without a valid slave.
    slaveValue->setLabelColor(NoSlaveColor);
    slaveValue->setValueColor(NoSlaveColor);
    slaveValue->setLabel(tr("Slave "));
    slaveValue->setValue(QStringLiteral("--.--"));
    dialWidget->addReadout(velocity);
    dialWidget->addReadout(slaveValue);
    // The first needle is drawn on top and shown in the upper centre readout.
    dialWidget->addNeedle(command);
    dialWidget->addNeedle(actual);
    dialWidget->addNeedle(slave);

    refresh = FrameGate::forStream([this] { dialWidget->refresh(); }, this);
    // The dial was made without a parent; adding it to the panel's layout gives it the panel as
    // parent and so an owner.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dialWidget, 0);

    StatusModel* status = &data.statusModel;
    connect(status, &StatusModel::positionCommandChanged, this, &AxisDialPanel::onPositionCommandChanged);
    connect(status, &StatusModel::positionActualChanged, this, &AxisDialPanel::onPositionChanged);
    connect(status, &StatusModel::positionOffsetChanged, this, &AxisDialPanel::onPositionOffsetChanged);
    connect(status, &StatusModel::velocityActualChanged, this, &AxisDialPanel::onVelocityChanged);
    connect(status, &StatusModel::slaveChanged, this, &AxisDialPanel::onSlaveChanged);
    connect(status, &StatusModel::softLimitMaxChanged, this, &AxisDialPanel::onSoftLimitMaxChanged);
    connect(status, &StatusModel::softLimitMinChanged, this, &AxisDialPanel::onSoftLimitMinChanged);
    connect(status, &StatusModel::hardLimitMaxChanged, this, &AxisDialPanel::onHardLimitMaxChanged);
    connect(status, &StatusModel::hardLimitMinChanged, this, &AxisDialPanel::onHardLimitMinChanged);
    if (axis == El)
        connect(status, &StatusModel::mpcChanged, this, &AxisDialPanel::onMpcChanged);
    // Every value the dial shows arrives through one of the slots above; each asks for a frame.
    for (auto signal : {&StatusModel::positionCommandChanged, &StatusModel::positionActualChanged,
                        &StatusModel::positionOffsetChanged, &StatusModel::velocityActualChanged}) {
        // Connected after the slots: Qt runs them in the order of connection, so the new value is
        // stored before its frame is asked for.
        connect(status, signal, refresh, [this](Axis changed, double) {
            if (changed == this->axis)
                refresh->request();
        });
    }
    // Apart from the loop above because this signal carries other arguments, and a braced list
    // holds pointers of one type.
    connect(status, &StatusModel::slaveChanged, refresh, [this](Axis changed, bool, double) {
        if (changed == this->axis)
            refresh->request();
    });

    follower = new ChannelFollower(data, this);
    follower->followServices<MotionClientService>([this] {
        // Linked before onStreamsStarted begins its reads, so a limit changed while a read is out
        // still arrives as an event. Without a service the links are left out, and the status part
        // is filled in all the same.
        if (const auto motion = service<MotionClientService>(this->data)) {
            follower->link(motion.data(), &MotionClientService::positionLimitsEnableChanged, this,
                           &AxisDialPanel::onLimitsEnableChanged);
            follower->link(motion.data(), &MotionClientService::limitChanged, this, &AxisDialPanel::onLimitsChanged);
        }
        onStreamsStarted();
    });
    // Comes last, as starting may run the function above, which needs the dial, the needles and
    // the frame gate in place.
    follower->startIfConnected();
}

AxisDialPanel::~AxisDialPanel() = default;

// Examples: 1.239 becomes 123.9, is cut to 123 and shows as 1.23; -0.004 becomes -0.4, is cut to
// -0 and shows as 0.00 without a sign.
QString AxisDialPanel::velocityText(double velocity)
{
    // Cut in floating point: through int, NaN or a large value from the controller is an
    // undefined conversion. Adding 0 turns a cut -0 into 0.
    return QString::number(std::trunc(velocity * 100.0) / 100.0 + 0.0, 'f', 2);
}

// Brings an angle into the turn the scale shows: 350 is -10 for elevation, and -10 is 350 for
// azimuth.
double AxisDialPanel::wrapped(double angle) const
{
    return axis == El ? wrapTo(angle, -90.0, 270.0) : wrapTo(angle, 0.0, 360.0);
}

void AxisDialPanel::onStreamsStarted()
{
    // A status without this axis leaves the model's defaults.
    const Norvex::Status::Status& last = data.statusModel.status();
    // A copy, since one branch returns a temporary. With one axis in the status, the axis of index
    // 1 fails the test 1 > 1 and gets a default entry.
    const Norvex::Status::AxisStatus entry =
        last.axis_size() > int(axis) ? last.axis(int(axis)) : Norvex::Status::AxisStatus();
    command->setAngle(entry.positioncommand());
    actual->setAngle(entry.positionactual());

    // The limits land later; the dial keeps the last ones meanwhile. Limits that could not be
    // read are not drawn, and read again.
    const Axis read = axis;
    // The reading function gets the axis by value and uses nothing of the panel; the second
    // function, which sets widgets, captures the panel.
    follower->loadRetrying<MotionClientService>(
        [read](MotionClientService& motion) {
            ValueRead<bool> enable;
            enable.status = motion.getLimitsEnable(read, enable.value);
            return enable;
        },
        [this](const ValueRead<bool>& enable) {
            if (axis == Az)
                dialWidget->cableWrap()->setVisible(false);
            // After a failed read limitsEnable keeps its last value, but the flag set here makes
            // showLimits draw no zones until a later read succeeds.
            limitsUnread[EnableRead] = !enable.wasRead();
            if (enable.wasRead())
                limitsEnable = enable.value;
            showLimits();
        },
        DialStartLoad);
    follower->loadRetrying<MotionClientService>(
        [read](MotionClientService& motion) { return readLimit(motion, read, Norvex::Motion::SoftPositionNegative); },
        [this](const ValueRead<double>& minimum) { takeLimit(MinimumRead, minimum); }, DialMinimumLoad);
    follower->loadRetrying<MotionClientService>(
        [read](MotionClientService& motion) { return readLimit(motion, read, Norvex::Motion::SoftPositionPositive); },
        [this](const ValueRead<double>& maximum) { takeLimit(MaximumRead, maximum); }, DialMaximumLoad);

    // Called directly with the panel's own axis, so it passes the slot's filter and gets the same
    // wrapping, colours and text as a signalled change.
    onSlaveChanged(axis, entry.slavevalid(), entry.slaveposition());
    velocity->setValue(velocityText(entry.velocityactual()));
    // The clip zone only signals when it changes: a panel built later reads it here, so it
    // shows what one built before shows.
    onMpcChanged();
    // The values above were set without a status signal, so no connection has asked for this
    // frame.
    refresh->request();
}

// The model signals both axes to both kinds of panel; here and in the slots below, a change of the
// other axis is dropped.
void AxisDialPanel::onPositionChanged(Axis changed, double position)
{
    if (changed == axis)
        actual->setAngle(wrapped(position));
}

// The cable wrap belongs to azimuth, and its position is passed on as it comes, without wrapped().
void AxisDialPanel::onPositionOffsetChanged(Axis changed, double position)
{
    if (changed == axis && axis == Az)
        dialWidget->cableWrap()->setPosition(position);
}

void AxisDialPanel::onPositionCommandChanged(Axis changed, double position)
{
    if (changed == axis)
        command->setAngle(wrapped(position));
}

void AxisDialPanel::onVelocityChanged(Axis changed, double value)
{
    if (changed == axis)
        velocity->setValue(velocityText(value));
}

void AxisDialPanel::onSlaveChanged(Axis changed, bool valid, double angle)
{
    if (changed != axis)
        return;
    // Wrapped once, so that needle and readout show the same number.
    const double a = wrapped(angle);
    slave->setVisible(valid);
    slave->setAngle(a);
    if (valid) {
        slaveValue->setLabelColor(slave->color());
        slaveValue->setValueColor(slave->color());
        slaveValue->setValue(QString::number(a, 'f', 2));
    } else {
        slaveValue->setLabelColor(NoSlaveColor);
        slaveValue->setValueColor(NoSlaveColor);
        slaveValue->setValue(QStringLiteral("--.--"));
    }
}

// Soft limit flags go to the dial's Sw indicators, the hard ones below to its Hw indicators. They
// tell that the axis stands at a limit, not where the limit lies.
void AxisDialPanel::onSoftLimitMinChanged(Axis changed, bool atlimit)
{
    if (changed == axis)
        dialWidget->setSwMinLimit(atlimit);
}

void AxisDialPanel::onSoftLimitMaxChanged(Axis changed, bool atlimit)
{
    if (changed == axis)
        dialWidget->setSwMaxLimit(atlimit);
}

void AxisDialPanel::onHardLimitMinChanged(Axis changed, bool atlimit)
{
    if (changed == axis)
        dialWidget->setHwMinLimit(atlimit);
}

void AxisDialPanel::onHardLimitMaxChanged(Axis changed, bool atlimit)
{
    if (changed == axis)
        dialWidget->setHwMaxLimit(atlimit);
}

// The event itself carries the switch, so it counts as read and shows at once with the limits the
// dial holds. The four limits are then read again in one load.
void AxisDialPanel::onLimitsEnableChanged(Axis changed, bool enable)
{
    if (changed != axis)
        return;
    limitsUnread[EnableRead] = false;
    limitsEnable = enable;
    showLimits();
    // The limits in force follow; a limit event meanwhile waits for them.
    const Axis read = axis;
    follower->loadRetrying<MotionClientService>(
        [read](MotionClientService& motion) {
            // Braces evaluate from left to right, so the limits are read in this order.
            WrapLimits limits{readLimit(motion, read, Norvex::Motion::SoftPositionNegative),
                              readLimit(motion, read, Norvex::Motion::SoftPositionPositive),
                              readLimit(motion, read, Norvex::Motion::SystemSoftPositionNegative),
                              readLimit(motion, read, Norvex::Motion::SystemSoftPositionPositive),
                              {}};
            // Takes the first failure in list order: if the maximum and the wrap minimum both
            // fail, the maximum's status is reported. The values that were read stay in the result
            // and are still used.
            for (const ValueRead<double>* one :
                 {&limits.minimum, &limits.maximum, &limits.wrapMinimum, &limits.wrapMaximum})
                if (one->status && !limits.status)
                    limits.status = one->status;
            return limits;
        },
        [this](const WrapLimits& limits) {
            // A cable wrap limit that could not be read keeps the one shown.
            if (limits.wrapMinimum.wasRead())
                dialWidget->cableWrap()->setMinHwLimit(limits.wrapMinimum.value);
            if (limits.wrapMaximum.wasRead())
                dialWidget->cableWrap()->setMaxHwLimit(limits.wrapMaximum.value);
            // The cable wrap is set first because takeLimit redraws through showLimits, which then
            // shows the wrap limits as well.
            takeLimit(MinimumRead, limits.minimum);
            takeLimit(MaximumRead, limits.maximum);
        },
        DialLimitsLoad);
}

// Single way in for a soft limit, from a read or an event. A failed read leaves the dial's value
// alone and sets the flag; a good one stores the value and clears it.
void AxisDialPanel::takeLimit(LimitRead which, const ValueRead<double>& limit)
{
    limitsUnread[which] = !limit.wasRead();
    if (limit.wasRead()) {
        // Callers pass MinimumRead or MaximumRead; EnableRead would land in the maximum.
        if (which == MinimumRead)
            dialWidget->setMinLimit(limit.value);
        else
            dialWidget->setMaxLimit(limit.value);
    }
    showLimits();
}

bool AxisDialPanel::limitsRead() const
{
    // The flags start cleared, so this is true before the first read; limitsEnable, false until
    // then, keeps the zones off.
    return std::none_of(limitsUnread.begin(), limitsUnread.end(), [](bool unread) { return unread; });
}

// The limit zone shows only limits read from the controller: one unread would draw a zone at a
// value the controller does not hold.
void AxisDialPanel::showLimits()
{
    const bool read = limitsRead();
    if (axis == Az && read && limitsEnable)
        dialWidget->setHasLimitIndicators(true);
    // With the switch on, the minimum read and the maximum failed, read is false: the zones go off
    // and the unread mark appears. With all read and the switch off, there are no zones and no
    // mark.
    dialWidget->setLimitsEnabled(read && limitsEnable);
    markUnread(dialWidget, !read, tr("The limits could not be read from the controller; none are shown."));
    dialWidget->redraw(true);
}

void AxisDialPanel::onLimitsChanged(Axis changed, LimitType type, double value)
{
    if (changed != axis)
        return;
    switch (type) {
    case Norvex::Motion::SoftPositionPositive:
        // The event brings the value, so it goes in with an empty status and clears the flag a
        // failed read may have left.
        takeLimit(MaximumRead, ValueRead<double>{value, {}});
        return;
    case Norvex::Motion::SoftPositionNegative:
        takeLimit(MinimumRead, ValueRead<double>{value, {}});
        return;
    case Norvex::Motion::SystemSoftPositionPositive:
        // Cable wrap limits have no unread flag, so they bypass takeLimit and need the redraw
        // after the switch; the soft limits return early because showLimits has redrawn.
        dialWidget->cableWrap()->setMaxHwLimit(value);
        break;
    case Norvex::Motion::SystemSoftPositionNegative:
        dialWidget->cableWrap()->setMinHwLimit(value);
        break;
    default:
        return;
    }
    dialWidget->redraw(true);
}

// The signal is connected for elevation alone, but onStreamsStarted calls this on both axes, hence
// the test.
void AxisDialPanel::onMpcChanged()
{
    if (axis != El)
        return;
    // A status without this part yields protobuf's default message, so no check for its presence
    // is needed.
    const auto& clip = data.statusModel.status().track().multipathclip();
    dialWidget->setMpcEnable(clip.enabled());
    dialWidget->setMpcActive(clip.active());
    dialWidget->setMpcAngle(clip.angle());
}

} // namespace Zelvorin
