#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSharedPointer>
#include <QStringList>

#include <array>
#include <optional>

class QCPGraphData;
class QWidget;
template <class DataType>
class QCPDataContainer;
using QCPGraphDataContainer = QCPDataContainer<QCPGraphData>;

namespace Zelvorin {

class ChannelFollower;
class ChoiceSlots;

class AppData;
class ScopeClientService;

// The client's side of the controller's signal scope, as one table row the scope view maps its
// controls to: the sampled channel (a choice sent to the controller when edited), the time span,
// the five traces' enable, scale and offset (kept in the client), the running flag, and the
// traces' latest samples in plot containers the view's graphs share. The channel column shows the
// operator's choice while it is out or waits, and what the controller holds once the last one
// landed; the view reports what `choices()` answers.
class ScopeModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int TraceCount = 5;
    enum Column {
        ChannelColumn = 0,
        TimeSpanColumn = 1,
        TimeMaxColumn = 2,
        EnableColumn = 3,
        ScaleColumn = 8,
        OffsetColumn = 13,
        RunningColumn = 18,
        ColumnCount = 19
    };

    explicit ScopeModel(AppData& data, QObject* parent = nullptr);
    ~ScopeModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The container of trace 0 to 4, shared with the graph that draws it.
    QSharedPointer<QCPGraphDataContainer>& traceData(int trace);

    // The channel the operator chose, as setData of the channel column; `control` shows a wait
    // cursor while it is out. False for a channel the controller does not offer.
    bool chooseChannel(int channel, QWidget* control = nullptr);
    // The channel choices the operator made.
    ChoiceSlots& choices() const { return *choiceSlots; }
    // Whether the controller's value of the column (the active channel, the running flag) could
    // not be read at the last start and has not been reported since: the column then holds what
    // it held before, not the controller's.
    bool isUnread(int column) const;

signals:
    void onChannelsChanged();
    void unreadChanged();

public slots:
    void load();
    QStringList channels() const;
    void onRunningChanged(bool running);
    void onChannelChanged(int channel);
    void onChannelData(int channel, double rate, QList<double> data);

private:
    void changed(int column);
    // Marks a read value (`flag`) unread, unless the controller reported it since the start.
    void setUnread(bool& flag, bool on);

    AppData& appData;
    ChannelFollower* follower;
    ChoiceSlots* choiceSlots;
    // The controller's channel, and the operator's choice shown over it while one is out.
    int activeChannel = 0;
    std::optional<int> chosenChannel;
    QStringList channelNames;
    double timeSpan = 0.0;
    double timeMax = 1.0;
    std::array<bool, TraceCount> traceEnabled{true, true, true, true, true};
    std::array<double, TraceCount> traceScale{1.0, 1.0, 1.0, 1.0, 1.0};
    std::array<double, TraceCount> traceOffset{};
    bool running = false;
    bool runningUnread = false;
    bool channelUnread = false;
    // Whether the controller reported each since the last start.
    bool runningBrought = false;
    bool channelBrought = false;
    std::array<QSharedPointer<QCPGraphDataContainer>, TraceCount> traces;
};

} // namespace Zelvorin
