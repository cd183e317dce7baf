#pragma once

#include "app/ChartHistory.h"

#include "common.pb.h"
#include "status.pb.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// The plot library's header is heavy; only the sources that fill or draw the series include it.
class QCPGraphData;
template <class DataType>
class QCPDataContainer;
using QCPGraphDataContainer = QCPDataContainer<QCPGraphData>;

namespace Zelvorin {

class AppData;

// The client's cache of the controller's live status: each new status is compared field by
// field with the one before it and every difference becomes one change signal; sixteen
// values (Series) are kept over the last 30 seconds for the scrolling plots.
class StatusModel : public QObject
{
    Q_OBJECT

public:
    // The values kept for the charts, by their place in plotData(); the axis values of azimuth
    // and elevation, the rest of the active tracking channel.
    enum Series {
        AzPositionCommand,
        ElPositionCommand,
        AzPositionActual,
        ElPositionActual,
        AzVelocityCommand,
        ElVelocityCommand,
        AzVelocityActual,
        ElVelocityActual,
        AzError,
        ElError,
        ErrorMagnitude,
        AzBandwidth,
        ElBandwidth,
        AzDynamicsEstimate,
        ElDynamicsEstimate,
        Rssi,
        SeriesCount
    };
    static constexpr double WindowSeconds = ChartHistorySeconds;
    // The tracking channels the panels have; entries past them are ignored (and logged once).
    static constexpr int ChannelLimit = 16;
    // The value of one series in a status; none when the entry it reads is missing.
    using Extractor = std::function<std::optional<double>(const Norvex::Status::Status&)>;

    explicit StatusModel(AppData& data, QObject* parent = nullptr);
    ~StatusModel() override;

    const Norvex::Status::Status& status() const;
    // False until a status arrives after a reset: the reset status's axes at 0 are no position.
    bool hasStatus() const;
    bool faults() const;
    bool warnings() const;
    // Statuses taken from the stream since the model was built, and those the stream dropped
    // because the GUI thread fell more than a batch behind.
    qint64 receivedCount() const;
    qint64 skippedCount() const;
    // Shared with the plot graphs that show it; `series` is a Series.
    QSharedPointer<QCPGraphDataContainer> plotData(int series) const;

    void reset();

signals:
    void statusReceived();
    void timeTick(qint64 time);
    void timeChanged(qint64 time);
    void timeSynchronizedChanged(bool synced);
    void timeValidChanged(bool valid);
    void warningsChanged(bool warnings);
    void faultsChanged(bool faults);
    // The status message carries none of these; they keep their place for the views.
    void safetyControllerOkayChanged(bool okay);
    void feedControllerOkayChanged(bool okay);
    void servoPowerEnableChanged(bool enabled);
    void autoStowEnabledChanged(bool enabled);
    void ethercatEnabledChanged(bool enabled);
    void externalInterlocksChanged(bool good);
    void manOnPlatformChanged(bool mop);
    void runSwitchChanged(bool run);
    void servoBoxClosedChanged(bool closed);
    void shortingPlugChanged(bool installed);
    void stowPinInHolderChanged(bool inHolder);
    void systemOkayChanged(bool okay);
    void servoModeChanged(Zelvorin::ServoMode mode);
    void activeModeChanged(Zelvorin::Axis axis, Zelvorin::AxisOpMode mode);
    void modeStateChanged(Zelvorin::Axis axis, Zelvorin::AxisOpMode mode, Zelvorin::AxisOpModeState state);
    void positionCommandChanged(Zelvorin::Axis axis, double position);
    void positionActualChanged(Zelvorin::Axis axis, double position);
    void positionEncoderChanged(Zelvorin::Axis axis, double position);
    void positionOffsetChanged(Zelvorin::Axis axis, double position);
    void positionStabilizedChanged(Zelvorin::Axis axis, double position);
    void velocityCommandChanged(Zelvorin::Axis axis, double velocity);
    void velocityActualChanged(Zelvorin::Axis axis, double velocity);
    void currentActualChanged(Zelvorin::Axis axis, double current);
    void slaveChanged(Zelvorin::Axis axis, bool valid, double position);
    void softLimitMinChanged(Zelvorin::Axis axis, bool atLimit);
    void softLimitMaxChanged(Zelvorin::Axis axis, bool atLimit);
    void hardLimitMinChanged(Zelvorin::Axis axis, bool atLimit);
    void hardLimitMaxChanged(Zelvorin::Axis axis, bool atLimit);
    void autoAcquireEnableChanged(Zelvorin::Axis axis, bool enabled);
    void safeTorqueOnChanged(Zelvorin::Axis axis, bool on);
    void servoHardwareEnabledChanged(Zelvorin::Axis axis, bool enabled);
    void servoConnectedChanged(Zelvorin::Axis axis, bool connected);
    void servoOkayChanged(Zelvorin::Axis axis, bool okay);
    void servoPowerEnabledChanged(Zelvorin::Axis axis, bool enabled);
    void servoReadyChanged(Zelvorin::Axis axis, bool ready);
    void faultCodesChanged(Zelvorin::Axis axis, QList<int> codes);
    void autoStowStatusChanged(Zelvorin::AutoStowStatus status);
    void autoChannelSelectChanged(bool enabled);
    void autoGainSelectChanged(bool enabled);
    void mpcChanged();
    void rateMemoryChanged(bool enable, bool active);
    void positionMemoryChanged(bool enable, bool active);
    void overheadPassChanged();
    void activeChannelChanged(int channel);
    void channelCountChanged(int count);
    void channelFrequencyBandChanged(int channel, QString band);
    void channelFrequencyChanged(int channel, double frequency);
    void channelBeamwidthChanged(int channel, double beamwidth);
    void channelRssiChanged(int channel, double rssi);
    void channelDqmChanged(int channel, double dqm);
    void channelErrorChanged(int channel, double az, double el);
    void channelSaturatedChanged(int channel, bool saturated);
    void channelAcquiredChanged(int channel, bool aboveThreshold);
    void channelHysteresisActiveChanged(int channel, bool saturated);
    void channelStrobesActiveChanged(int channel, bool active);
    void channelReceiverConnectedChanged(int channel, bool connected);
    void stabilizationStateChanged(Zelvorin::StabilizationState state);

public slots:
    void onStatus(Zelvorin::Norvex::Status::Status status);
    // What arrived in one event-loop turn, oldest first: every status adds its points to the
    // series, the newest is compared with the one shown before and reported once.
    void onStatuses(const QList<Zelvorin::Norvex::Status::Status>& statuses, qint64 skipped);

private:
    void apply(const Norvex::Status::Status& status);
    void compareGlobals(const Norvex::Status::Status& before, const Norvex::Status::Status& after);
    void compareAxis(int index, const Norvex::Status::AxisStatus& before, const Norvex::Status::AxisStatus& after);
    void compareTrack(const Norvex::Status::TrackStatus& before, const Norvex::Status::TrackStatus& after);
    void compareChannels(const Norvex::Status::TrackStatus& before, const Norvex::Status::TrackStatus& after);
    void updateSummary(const Norvex::Status::Status& status);
    void appendPoints(const Norvex::Status::Status& status);

    AppData& data;
    bool warningsFlag = false;
    bool faultsFlag = false;
    bool received = false;
    qint64 receivedTotal = 0;
    qint64 skippedTotal = 0;
    bool channelLimitLogged = false;
    Norvex::Status::Status last;
    Norvex::Status::Status previous;
    // What the views were last told of each axis; a status without both axes leaves it.
    std::array<Norvex::Status::AxisStatus, 2> shownAxes;
    std::array<QSharedPointer<QCPGraphDataContainer>, SeriesCount> series;
    std::array<Extractor, SeriesCount> extractors;
};

} // namespace Zelvorin
