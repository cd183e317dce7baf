/*
 * Turns the stream of controller statuses into change signals and plot points. Each status to be
 * shown goes through apply(), which keeps it as the last one, compares it with what came before,
 * signals the fields that differ, updates the fault summary, extends the plots and ends with
 * statusReceived. In a batch, the older statuses only add plot points. A reset sends an empty
 * status down the same path, so the views return to their defaults by the ordinary signals.
 */
#include "app/StatusModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "app/FieldTable.h"
#include "services/StatusClientService.h"

#include <qcustomplot.h>

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <functional>

namespace Zelvorin {

using Norvex::Status::AxisModeState;
using Norvex::Status::AxisStatus;
using StatusMessage = Norvex::Status::Status;
using Norvex::Status::TrackChannelStatus;
using Norvex::Status::TrackStatus;

Q_LOGGING_CATEGORY(statusLog, "norvex.status")

namespace {

// The channel entries the model looks at.
int channelCount(const TrackStatus& track)
{
    // Counting and indexing go through this limit, so entries past ChannelLimit are neither
    // compared nor plotted.
    return std::min(track.channels_size(), StatusModel::ChannelLimit);
}

// The entry the tracking series read; none when the controller names a channel it did not send
// or one past those the panels have.
const TrackChannelStatus* activeChannel(const StatusMessage& status)
{
    const TrackStatus& track = status.track();
    const int index = track.activechannel();
    // The index comes from the controller and is checked before use: with two channels, 0 and 1
    // are taken, while -1 and 2 give none.
    if (index < 0 || index >= channelCount(track))
        return nullptr;
    return &track.channels(index);
}

StatusModel::Extractor axisValue(int axis, double (AxisStatus::*field)() const)
{
    return [axis, field](const StatusMessage& status) -> std::optional<double> {
        // Both axes are required even to read the first, the same condition under which apply()
        // compares axes. No value means no point in the plot, rather than a false zero.
        if (status.axis_size() < 2)
            return std::nullopt;
        return (status.axis(axis).*field)();
    };
}

// The given function runs only when there is an active channel, so it need not check for one
// itself.
StatusModel::Extractor channelValue(std::function<double(const TrackChannelStatus&)> value)
{
    return [value](const StatusMessage& status) -> std::optional<double> {
        const TrackChannelStatus* channel = activeChannel(status);
        if (!channel)
            return std::nullopt;
        return value(*channel);
    };
}

StatusMessage resetStatus()
{
    StatusMessage status;
    // Two default axes are needed: apply() and updateSummary() pass over the axes of a status with
    // fewer than two, and the views would keep the old axis values after a reset.
    status.add_axis();
    status.add_axis();
    return status;
}

// One field of a tracking channel: how a change is found and how it is reported.
struct ChannelField
{
    std::function<bool(const TrackChannelStatus&, const TrackChannelStatus&)> differs;
    std::function<void(StatusModel&, int, const TrackChannelStatus&)> report;
};

// Builds both halves from one getter, so the value compared is the value reported. It fits signals
// that take the channel and the getter's value; fields that need a conversion or combine two
// values are written out in the table.
template <class Value, class Signal>
ChannelField channelField(Value (TrackChannelStatus::*get)() const, Signal signal)
{
    return {[get](const TrackChannelStatus& before, const TrackChannelStatus& after) {
                return differs((before.*get)(), (after.*get)());
            },
            [get, signal](StatusModel& model, int channel, const TrackChannelStatus& after) {
                emit(model.*signal)(channel, (after.*get)());
            }};
}

// The order in which channels are compared.
const std::vector<ChannelField>& channelFields()
{
    // clang-format off
    static const std::vector<ChannelField> fields = {
        {[](const TrackChannelStatus& before, const TrackChannelStatus& after) {
             // Compared as the message's own string; the QString for the signal is built only when
             // the band is reported.
             return before.frequencyband() != after.frequencyband();
         },
         [](StatusModel& model, int channel, const TrackChannelStatus& after) {
             emit model.channelFrequencyBandChanged(channel, QString::fromStdString(after.frequencyband()));
         }},
        channelField(&TrackChannelStatus::frequency, &StatusModel::channelFrequencyChanged),
        channelField(&TrackChannelStatus::beamwidth, &StatusModel::channelBeamwidthChanged),
        channelField(&TrackChannelStatus::rssi, &StatusModel::channelRssiChanged),
        channelField(&TrackChannelStatus::dqm, &StatusModel::channelDqmChanged),
        {[](const TrackChannelStatus& before, const TrackChannelStatus& after) {
             // Azimuth and elevation share one signal, so a change in either reports both.
             return differs(before.error().az(), after.error().az()) || differs(before.error().el(), after.error().el());
         },
         [](StatusModel& model, int channel, const TrackChannelStatus& after) {
             emit model.channelErrorChanged(channel, after.error().az(), after.error().el());
         }},
        channelField(&TrackChannelStatus::issaturated, &StatusModel::channelSaturatedChanged),
        channelField(&TrackChannelStatus::isacquired, &StatusModel::channelAcquiredChanged),
        channelField(&TrackChannelStatus::inhysteresis, &StatusModel::channelHysteresisActiveChanged),
        channelField(&TrackChannelStatus::strobesvalid, &StatusModel::channelStrobesActiveChanged),
        channelField(&TrackChannelStatus::receiverconnected, &StatusModel::channelReceiverConnectedChanged),
    };
    // clang-format on
    return fields;
}

// When the channel list changes size every channel is reported whole, strobes and receiver
// before the error.
constexpr int ReportAllOrder[] = {0, 1, 2, 3, 4, 9, 10, 5, 6, 7, 8};

} // namespace

StatusModel::StatusModel(AppData& data, QObject* parent)
    : QObject(parent)
    , data(data)
{
    // Views may follow these signals across threads.
    qRegisterMetaType<StatusMessage>();
    qRegisterMetaType<Axis>();
    qRegisterMetaType<AxisOpMode>();
    qRegisterMetaType<AxisOpModeState>();
    qRegisterMetaType<ServoMode>();
    qRegisterMetaType<AutoStowStatus>();
    qRegisterMetaType<StabilizationState>();
    // Axis 0 is azimuth and axis 1 elevation. appendPoints() calls an extractor for each index
    // below SeriesCount, so a new series needs its entry here as well.
    extractors[AzPositionCommand] = axisValue(0, &AxisStatus::positioncommand);
    extractors[ElPositionCommand] = axisValue(1, &AxisStatus::positioncommand);
    extractors[AzPositionActual] = axisValue(0, &AxisStatus::positionactual);
    extractors[ElPositionActual] = axisValue(1, &AxisStatus::positionactual);
    extractors[AzVelocityCommand] = axisValue(0, &AxisStatus::velocitycommand);
    extractors[ElVelocityCommand] = axisValue(1, &AxisStatus::velocitycommand);
    extractors[AzVelocityActual] = axisValue(0, &AxisStatus::velocityactual);
    extractors[ElVelocityActual] = axisValue(1, &AxisStatus::velocityactual);
    extractors[AzError] = channelValue([](const TrackChannelStatus& c) { return c.error().az(); });
    extractors[ElError] = channelValue([](const TrackChannelStatus& c) { return c.error().el(); });
    // The length of the error vector: 3 in azimuth and 4 in elevation give 5.
    extractors[ErrorMagnitude] =
        channelValue([](const TrackChannelStatus& c) { return std::hypot(c.error().az(), c.error().el()); });
    extractors[AzBandwidth] = channelValue([](const TrackChannelStatus& c) { return c.dynamicbandwidth().az(); });
    extractors[ElBandwidth] = channelValue([](const TrackChannelStatus& c) { return c.dynamicbandwidth().el(); });
    extractors[AzDynamicsEstimate] =
        channelValue([](const TrackChannelStatus& c) { return c.dynamicsestimate().az(); });
    extractors[ElDynamicsEstimate] =
        channelValue([](const TrackChannelStatus& c) { return c.dynamicsestimate().el(); });
    extractors[Rssi] = channelValue([](const TrackChannelStatus& c) { return c.rssi(); });
    // The containers are made once and from then on only filled, trimmed and cleared, so a plot
    // that shares one keeps seeing the current points.
    for (QSharedPointer<QCPGraphDataContainer>& container : series)
        container = QSharedPointer<QCPGraphDataContainer>::create();
    // Both start as the reset status, so the first comparison already has a full status on each
    // side.
    last = resetStatus();
    previous = last;
    // Only the live stream is followed; nothing is loaded. Stopping clears the series and reports
    // the reset status.
    auto* follower = new ChannelFollower(data, this);
    follower->followServices<StatusClientService>(
        [this, follower] {
            // With no service there is nothing to link.
            if (const auto status = service<StatusClientService>(this->data))
                follower->link(status.data(), &StatusClientService::statusesReceived, this, &StatusModel::onStatuses);
        },
        [this] { reset(); });
    // Comes after the containers and extractors are set, since reset() clears the former and
    // apply() may use the latter.
    reset();
}

StatusModel::~StatusModel() = default;

const StatusMessage& StatusModel::status() const
{
    return last;
}

bool StatusModel::hasStatus() const
{
    // False from a reset until the next status from the controller; meanwhile status() returns the
    // reset one.
    return received;
}

bool StatusModel::faults() const
{
    return faultsFlag;
}

bool StatusModel::warnings() const
{
    return warningsFlag;
}

qint64 StatusModel::receivedCount() const
{
    // Counts every status received, including those of a batch that were only plotted. reset()
    // does not set it back, so it runs on across connections.
    return receivedTotal;
}

qint64 StatusModel::skippedCount() const
{
    return skippedTotal;
}

QSharedPointer<QCPGraphDataContainer> StatusModel::plotData(int index) const
{
    // Shares the live container, not a copy: points added or trimmed later show up in it.
    return series.at(std::size_t(index));
}

void StatusModel::reset()
{
    warningsFlag = false;
    faultsFlag = false;
    for (const QSharedPointer<QCPGraphDataContainer>& container : series)
        container->clear();
    // Cleared before apply(), so that slots it calls already find hasStatus() false. The reset
    // status has no channels and therefore adds no point to the series just emptied.
    received = false;
    apply(resetStatus());
}

void StatusModel::onStatus(StatusMessage status)
{
    ++receivedTotal;
    // Set before apply(), so a slot called from there finds hasStatus() true.
    received = true;
    apply(status);
}

void StatusModel::onStatuses(const QList<StatusMessage>& statuses, qint64 skipped)
{
    // Counted before the check for an empty list, so skipped statuses are not lost when none came
    // with them.
    skippedTotal += skipped;
    if (statuses.isEmpty())
        return;
    receivedTotal += statuses.size();
    received = true;
    // The plots keep every point; the views are told once, of the newest.
    for (qsizetype index = 0; index + 1 < statuses.size(); ++index)
        appendPoints(statuses.at(index));
    // Of five statuses, the loop plots the first four and apply() plots the fifth itself, so no
    // point is added twice. A value that changed and changed back within the batch is not
    // signalled.
    apply(statuses.last());
}

void StatusModel::apply(const StatusMessage& status)
{
    // Read before the swap, after which last holds an older status.
    const qint64 lastTime = last.time();
    // The older of the two is filled anew: its parts are reused rather than built again.
    previous.Swap(&last);
    // Assigned before any signal goes out, so a slot that calls status() gets the new values. The
    // argument must not be last itself, because the swap has already replaced its content.
    last = status;

    // Ticks when the whole second changes: from 1999 to 2000 it does, from 2000 to 2999 it does
    // not. A jump over several seconds gives one tick.
    if (lastTime / 1000 != last.time() / 1000)
        emit timeTick(last.time());
    compareGlobals(previous, last);
    // A status without both axes tells nothing of them; the next that has them (the reset one
    // too) is compared with what the views were told, so no light stays as an older status left it.
    if (last.axis_size() >= 2) {
        for (int axis = 0; axis < 2; ++axis) {
            compareAxis(axis, shownAxes[std::size_t(axis)], last.axis(axis));
            shownAxes[std::size_t(axis)] = last.axis(axis);
        }
    }
    // Unlike the axes, the track is compared for every status: a message without one reads as a
    // default track, and the views are told of its default values.
    compareTrack(previous.track(), last.track());
    updateSummary(last);
    appendPoints(last);
    // Comes last, so its slots find the summary and the plots up to date too.
    emit statusReceived();
}

void StatusModel::compareGlobals(const StatusMessage& before, const StatusMessage& after)
{
    if (differs(before.time(), after.time()))
        emit timeChanged(after.time());
    if (differs(before.timesynchronized(), after.timesynchronized()))
        emit timeSynchronizedChanged(after.timesynchronized());
    if (differs(before.timevalid(), after.timevalid()))
        emit timeValidChanged(after.timevalid());
    if (differs(before.servomode(), after.servomode()))
        emit servoModeChanged(after.servomode());
}

void StatusModel::compareAxis(int index, const AxisStatus& before, const AxisStatus& after)
{
    // The row index in the message doubles as the Axis value, so the enumeration must keep azimuth
    // at 0 and elevation at 1.
    const auto axis = static_cast<Axis>(index);
    // Sends the value of the same getter it compared. Each signal used with it must take the axis
    // and that value.
    const auto check = [&](auto get, auto signal) {
        if (differs((before.*get)(), (after.*get)()))
            emit(this->*signal)(axis, (after.*get)());
    };
    struct ModeField
    {
        AxisOpMode mode;
        AxisOpModeState (AxisModeState::*state)() const;
    };
    // Pairs each mode with its getter. A mode missing from this table would change state without
    // modeStateChanged.
    static constexpr ModeField modes[] = {{AOM_Standby, &AxisModeState::standby},
                                          {AOM_Manual, &AxisModeState::manual},
                                          {AOM_Search, &AxisModeState::search},
                                          {AOM_Slave, &AxisModeState::slave},
                                          {AOM_Track, &AxisModeState::track}};

    check(&AxisStatus::modeactive, &StatusModel::activeModeChanged);
    for (const ModeField& field : modes) {
        const AxisOpModeState state = (after.modestate().*field.state)();
        if (differs((before.modestate().*field.state)(), state))
            emit modeStateChanged(axis, field.mode, state);
    }
    check(&AxisStatus::positioncommand, &StatusModel::positionCommandChanged);
    check(&AxisStatus::velocitycommand, &StatusModel::velocityCommandChanged);
    // Validity and position go out together, so a view does not combine a new position with an old
    // validity.
    if (differs(before.slavevalid(), after.slavevalid()) || differs(before.slaveposition(), after.slaveposition()))
        emit slaveChanged(axis, after.slavevalid(), after.slaveposition());
    check(&AxisStatus::positionactual, &StatusModel::positionActualChanged);
    check(&AxisStatus::velocityactual, &StatusModel::velocityActualChanged);
    check(&AxisStatus::positionencoder, &StatusModel::positionEncoderChanged);
    check(&AxisStatus::positionoffset, &StatusModel::positionOffsetChanged);
    check(&AxisStatus::positionstabilized, &StatusModel::positionStabilizedChanged);
    check(&AxisStatus::softlimitmin, &StatusModel::softLimitMinChanged);
    check(&AxisStatus::softlimitmax, &StatusModel::softLimitMaxChanged);
    check(&AxisStatus::hardlimitmin, &StatusModel::hardLimitMinChanged);
    check(&AxisStatus::hardlimitmax, &StatusModel::hardLimitMaxChanged);
    check(&AxisStatus::autoacquireenabled, &StatusModel::autoAcquireEnableChanged);
    check(&AxisStatus::connected, &StatusModel::servoConnectedChanged);
    check(&AxisStatus::servookay, &StatusModel::servoOkayChanged);
    // Compared in place: a list is built only for a change, however many codes each status has.
    const auto& codes = after.faultcodes();
    // The ends of both lists are given, so a different length counts as a change: 1, 2 against 1,
    // 2, 3. The order counts too: 1, 2 against 2, 1 is reported.
    if (!std::equal(before.faultcodes().begin(), before.faultcodes().end(), codes.begin(), codes.end()))
        emit faultCodesChanged(axis, QList<int>(codes.begin(), codes.end()));
}

void StatusModel::compareTrack(const TrackStatus& before, const TrackStatus& after)
{
    if (differs(before.autochannelselect(), after.autochannelselect()))
        emit autoChannelSelectChanged(after.autochannelselect());
    if (differs(before.autogainselect(), after.autogainselect()))
        emit autoGainSelectChanged(after.autogainselect());
    const auto& mpcBefore = before.multipathclip();
    const auto& mpcAfter = after.multipathclip();
    // mpcChanged carries no values; its slots read them from status(), which already holds the new
    // status here. overheadPassChanged below works the same way.
    if (differs(mpcBefore.enabled(), mpcAfter.enabled()) || differs(mpcBefore.active(), mpcAfter.active())
        || differs(mpcBefore.angle(), mpcAfter.angle()))
        emit mpcChanged();
    const auto& rateBefore = before.ratememory();
    const auto& rateAfter = after.ratememory();
    if (differs(rateBefore.enabled(), rateAfter.enabled()) || differs(rateBefore.active(), rateAfter.active()))
        emit rateMemoryChanged(rateAfter.enabled(), rateAfter.active());
    const auto& positionBefore = before.positionmemory();
    const auto& positionAfter = after.positionmemory();
    if (differs(positionBefore.enabled(), positionAfter.enabled())
        || differs(positionBefore.active(), positionAfter.active()))
        emit positionMemoryChanged(positionAfter.enabled(), positionAfter.active());
    const auto& overheadBefore = before.overheadpass();
    const auto& overheadAfter = after.overheadpass();
    if (differs(overheadBefore.enabled(), overheadAfter.enabled())
        || differs(overheadBefore.active(), overheadAfter.active()))
        emit overheadPassChanged();
    // Passed on as the controller named it, even when activeChannel() finds no entry for that
    // number and the tracking series get no point.
    if (differs(before.activechannel(), after.activechannel()))
        emit activeChannelChanged(after.activechannel());
    compareChannels(before, after);
}

void StatusModel::compareChannels(const TrackStatus& before, const TrackStatus& after)
{
    const std::vector<ChannelField>& fields = channelFields();
    // The flag is not cleared by a reset, so the warning is logged once in the model's life
    // instead of with each status.
    if (after.channels_size() > ChannelLimit && !channelLimitLogged) {
        channelLimitLogged = true;
        qCWarning(statusLog, "The controller sends %d tracking channels; only the first %d are shown.",
                  after.channels_size(), ChannelLimit);
    }
    const int count = channelCount(after);
    // Counts are compared after the limit, so growth beyond ChannelLimit is no change. The field
    // comparison further down needs equal counts, as it reads the same channel index in both
    // statuses.
    if (count != channelCount(before)) {
        emit channelCountChanged(count);
        // ReportAllOrder holds positions in the field table: 9 and 10, strobes and receiver, go
        // ahead of 5, the error. A field added to or moved in the table has to be matched there,
        // or it is left out or reported out of turn.
        for (int channel = 0; channel < count; ++channel)
            for (int field : ReportAllOrder)
                fields[std::size_t(field)].report(*this, channel, after.channels(channel));
        return;
    }
    for (int channel = 0; channel < count; ++channel)
        for (const ChannelField& field : fields)
            if (field.differs(before.channels(channel), after.channels(channel)))
                field.report(*this, channel, after.channels(channel));
}

void StatusModel::updateSummary(const StatusMessage& status)
{
    // A status without both axes leaves the summary as it was.
    if (status.axis_size() < 2)
        return;
    // One servo that is not okay is enough: azimuth okay and elevation not counts as faults. The
    // signal goes out only when this result changes, not with every status.
    const bool newFaults = !(status.axis(0).servookay() && status.axis(1).servookay());
    const bool hadWarnings = warningsFlag;
    warningsFlag = false;
    if (hadWarnings)
        emit warningsChanged(false);
    if (newFaults != faultsFlag) {
        faultsFlag = newFaults;
        emit faultsChanged(faultsFlag);
    }
}

void StatusModel::appendPoints(const StatusMessage& status)
{
    // Without channels nothing is added to any series, the axis ones included, and nothing is
    // trimmed.
    if (status.track().channels_size() == 0)
        return;
    // The plots run in seconds while the status time is in milliseconds: 12500 becomes 12.5.
    const double key = double(status.time()) / 1000.0;
    for (int index = 0; index < SeriesCount; ++index) {
        QCPGraphDataContainer& container = *series[std::size_t(index)];
        if (const std::optional<double> value = extractors[std::size_t(index)](status))
            container.add(QCPGraphData(key, *value));
        // Trimmed even when this status gave the series no value, so old points still leave the
        // window while a tracking series has no active channel. The window ends at this status's
        // time and reaches WindowSeconds back.
        container.removeBefore(key - WindowSeconds);
    }
}

} // namespace Zelvorin
