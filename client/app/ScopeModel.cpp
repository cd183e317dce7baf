/*
 * Keeps one table row of scope settings in step with ScopeClientService and turns incoming sample
 * blocks into plot points. Service events and the reads of load() end in the same slots, and the
 * Brought flags let an event that came first outweigh a read that fails later. Edits enter through
 * setData: time span and trace settings change local fields, while a channel goes out through
 * choiceSlots and is shown from chosenChannel until the last choice is answered. Scale and offset
 * are applied as samples arrive, so a change of them shows from the next block on.
 */
#include "app/ScopeModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "app/ChoiceSlots.h"
#include "services/ScopeClientService.h"

#include <qcustomplot.h>

#include <cmath>
#include <utility>

namespace Zelvorin {

namespace {

// The loads of the model, one per read.
enum ScopeLoad { ScopeChannelsLoad, ScopeRunningLoad, ScopeActiveChannelLoad };

const QString ChannelSetting = QStringLiteral("channel");

// In the order of the Column enum: three single columns, five each of enable, scale and offset,
// then the running flag, 3 + 3 * 5 + 1 = 19. The strings are only marked here and translated in
// headerData, so their context must stay the full class name that tr() looks under.
const char* const Headers[ScopeModel::ColumnCount] = {
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "Channel"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "Time Span"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "Time Max"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "Strobe 1 Enable"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "Strobe 2 Enable"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "AM Enable"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "RSSI Enable"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "DQM Enable"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "Strobe 1 Scale"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "Strobe 2 Scale"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "AM Scale"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "RSSI Scale"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "DQM Scale"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "Strobe 1 Offset"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "Strobe 2 Offset"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "AM Offset"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "RSSI Offset"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "DQM Offset"),
    QT_TRANSLATE_NOOP("Zelvorin::ScopeModel", "Running"),
};

// Whether the column lies in the block of five that starts at `first`. For ScaleColumn, 8, that is
// 8 to 12, and column - first is then the trace: column 10 is the scale of trace 2.
bool inRange(int column, int first)
{
    return column >= first && column < first + ScopeModel::TraceCount;
}

} // namespace

ScopeModel::ScopeModel(AppData& data, QObject* parent)
    : QAbstractListModel(parent)
    , appData(data)
{
    // A queued call can carry the samples of onChannelData only if their type is known to the
    // meta-type system.
    qRegisterMetaType<QList<double>>();
    // Created once and refilled in place by onChannelData, so a graph that shares a container sees
    // each new block without being handed another one.
    for (auto& trace : traces)
        trace = QSharedPointer<QCPGraphDataContainer>::create();
    follower = new ChannelFollower(data, this);
    choiceSlots = new ChoiceSlots(data, this);
    // With the choice dropped, the column falls back to activeChannel.
    connect(choiceSlots, &ChoiceSlots::dropped, this, [this] {
        chosenChannel.reset();
        changed(ChannelColumn);
    });
    follower->followServices<ScopeClientService>([this] {
        if (const auto scope = service<ScopeClientService>(appData)) {
            follower->link(scope.data(), &ScopeClientService::onRunningChanged, this, &ScopeModel::onRunningChanged);
            follower->link(scope.data(), &ScopeClientService::onChannelChanged, this, &ScopeModel::onChannelChanged);
            follower->link(scope.data(), &ScopeClientService::onChannelData, this, &ScopeModel::onChannelData);
        }
        // Comes after the links, so a change made while the reads are out still arrives as an
        // event.
        load();
    });
}

ScopeModel::~ScopeModel() = default;

int ScopeModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

int ScopeModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ScopeModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (index.row() != 0 || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int column = index.column();
    if (column == ChannelColumn)
        return chosenChannel.value_or(activeChannel);
    if (column == TimeSpanColumn)
        return timeSpan;
    if (column == TimeMaxColumn)
        return timeMax;
    if (inRange(column, EnableColumn))
        return traceEnabled[column - EnableColumn];
    if (inRange(column, ScaleColumn))
        return traceScale[column - ScaleColumn];
    if (inRange(column, OffsetColumn))
        return traceOffset[column - OffsetColumn];
    if (column == RunningColumn)
        return running;
    return {};
}

QVariant ScopeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return tr(Headers[section]);
}

Qt::ItemFlags ScopeModel::flags(const QModelIndex&) const
{
    // Every cell counts as editable, the time maximum and the running flag included; setData is
    // what refuses those two.
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool ScopeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (index.row() != 0 || role != Qt::EditRole)
        return false;
    const int column = index.column();
    bool ok = false;
    // Returns at once, since chooseChannel announces the change itself and may still refuse the
    // channel.
    if (column == ChannelColumn)
        return chooseChannel(value.toInt());
    if (column == TimeSpanColumn) {
        const double span = value.toDouble(&ok);
        // The negated comparison also refuses NaN, for which span < 0 would be false; a span of
        // zero passes.
        if (!ok || !(span >= 0))
            return false;
        timeSpan = span;
    } else if (inRange(column, EnableColumn)) {
        traceEnabled[column - EnableColumn] = value.toBool();
    } else if (inRange(column, ScaleColumn) || inRange(column, OffsetColumn)) {
        const double number = value.toDouble(&ok);
        if (!ok)
            return false;
        (inRange(column, ScaleColumn) ? traceScale[column - ScaleColumn] : traceOffset[column - OffsetColumn]) = number;
    } else {
        return false;
    }
    changed(column);
    return true;
}

// A trace outside 0 to 4 makes at() throw std::out_of_range, a negative one too, as the cast turns
// it into a huge index.
QSharedPointer<QCPGraphDataContainer>& ScopeModel::traceData(int trace)
{
    return traces.at(std::size_t(trace));
}

// The channels, the running state and the active channel, one load each so the reads go out side
// by side; a failed read leaves what was there before, marked unread, and is made again. The view
// selects the active channel again when the channels land, whichever lands first.
void ScopeModel::load()
{
    // Both flags are cleared before the reads go out, so from here on they tell whether a value
    // arrived during this load.
    runningBrought = false;
    channelBrought = false;
    follower->loadRetrying<ScopeClientService>(
        [](ScopeClientService& scope) {
            ValueRead<QStringList> read;
            read.status = scope.getChannels(read.value);
            return read;
        },
        [this](ValueRead<QStringList> read) {
            if (!read.wasRead())
                return;
            // The size of this list is also the bound chooseChannel checks against, so until the
            // first list lands every choice is refused.
            channelNames = std::move(read.value);
            emit onChannelsChanged();
        },
        ScopeChannelsLoad);
    follower->loadRetrying<ScopeClientService>(
        [](ScopeClientService& scope) {
            ValueRead<bool> read;
            read.status = scope.isSamplingRunning(read.value);
            return read;
        },
        [this](const ValueRead<bool>& read) {
            // A value that was read takes the same path as an event. A failed read marks the flag
            // unread only if no event has brought it since load() began; otherwise a late failure
            // would discredit a current value.
            if (read.wasRead())
                onRunningChanged(read.value);
            else if (!runningBrought)
                setUnread(runningUnread, true);
        },
        ScopeRunningLoad);
    follower->loadRetrying<ScopeClientService>(
        [](ScopeClientService& scope) {
            ValueRead<std::int32_t> read;
            QString name;
            read.status = scope.getActiveChannel(read.value, name);
            return read;
        },
        [this](const ValueRead<std::int32_t>& read) {
            if (read.wasRead())
                onChannelChanged(read.value);
            else if (!channelBrought)
                setUnread(channelUnread, true);
        },
        ScopeActiveChannelLoad);
}

QStringList ScopeModel::channels() const
{
    return channelNames;
}

bool ScopeModel::isUnread(int column) const
{
    return (column == RunningColumn && runningUnread) || (column == ChannelColumn && channelUnread);
}

void ScopeModel::onRunningChanged(bool on)
{
    running = on;
    runningBrought = true;
    // The exchange clears the mark and tells whether it was set, so unreadChanged goes out only on
    // a real change, and after the new value is in place.
    const bool wasUnread = std::exchange(runningUnread, false);
    changed(RunningColumn);
    if (wasUnread)
        emit unreadChanged();
}

// Changes only the controller's side: while chosenChannel is set, the column goes on showing the
// operator's choice over the new value.
void ScopeModel::onChannelChanged(int channel)
{
    activeChannel = channel;
    channelBrought = true;
    const bool wasUnread = std::exchange(channelUnread, false);
    changed(ChannelColumn);
    if (wasUnread)
        emit unreadChanged();
}

// Silent when nothing changes, so a read that fails several times in a row is announced once.
void ScopeModel::setUnread(bool& flag, bool on)
{
    if (flag == on)
        return;
    flag = on;
    emit unreadChanged();
}

void ScopeModel::onChannelData(int channel, double rate, QList<double> samples)
{
    // The rate divides below, so zero, negative, NaN and infinite rates are refused; the
    // comparison catches the first three and isfinite the last.
    if (channel < 0 || channel >= TraceCount || !(rate > 0) || !std::isfinite(rate))
        return;
    QCPGraphDataContainer& trace = *traces[std::size_t(channel)];
    const double scale = traceScale[std::size_t(channel)];
    const double offset = traceOffset[std::size_t(channel)];
    QVector<QCPGraphData> points;
    points.reserve(samples.size());
    // Sample i gets the key i / rate, and its value is scaled before the offset is added. At rate
    // 1000, sample 250 lands at 0.25; a value of 0.5 with scale 2 and offset 1 is plotted at 2.
    for (qsizetype i = 0; i < samples.size(); ++i)
        points.append(QCPGraphData(double(i) / rate, samples[i] * scale + offset));
    // Keys rise with i, so the container need not sort them again.
    trace.set(points, true);
    // One step past the last key: 500 samples at rate 1000 give 0.5, while the last point lies at
    // 0.499. The field is shared by the traces, so the block that came last decides.
    timeMax = double(samples.size()) / rate;
}

// The last channel chosen goes out once the one before landed; the column shows it meanwhile.
bool ScopeModel::chooseChannel(int channel, QWidget* control)
{
    const auto scope = service<ScopeClientService>(appData);
    if (channel < 0 || channel >= channelNames.size() || !scope)
        return false;
    // Set before the command goes out, so the view does not jump back to the old channel while the
    // answer is awaited.
    chosenChannel = channel;
    changed(ChannelColumn);
    const QString label = tr("Channel -");
    choiceSlots->choose(
        ChannelSetting, control,
        [scope, channel, label] {
            return CommandLines{{label, scope->setActiveChannel(channel)}};
        },
        [this, channel](const CommandLines& answers, bool latest) {
            // A channel taken is what the controller holds, also under a newer choice still out,
            // and known from then on, whether or not its read failed at the start.
            if (!answers.value(0).second) {
                activeChannel = channel;
                setUnread(channelUnread, false);
            }
            if (latest) {
                // Only the answer to the latest choice uncovers activeChannel. If that choice
                // failed, the column returns to the last channel known to be held by the
                // controller.
                chosenChannel.reset();
                changed(ChannelColumn);
            }
        },
        tr("Channel"));
    return true;
}

void ScopeModel::changed(int column)
{
    const QModelIndex cell = index(0, column);
    // The empty role list tells views that any role of the cell may have changed.
    emit dataChanged(cell, cell, {});
}

} // namespace Zelvorin
