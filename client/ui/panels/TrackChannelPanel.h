#pragma once

#include <QWidget>

class QDoubleSpinBox;
class QSpinBox;

namespace Zelvorin {

class AppData;
class ChannelFollower;
class EditMarks;
class NotificationButton;
class SwitchButton;

// The "Track" settings: multipath clip and its angle, rate memory with its time-out and filter
// period, position memory. The memory buttons flash while the controller reports them active.
class TrackChannelPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TrackChannelPanel(AppData& data, QWidget* parent = nullptr);

    SwitchButton* mpc() const { return mpcSwitch; }
    QDoubleSpinBox* mpcAngle() const { return mpcAngleSpin; }
    NotificationButton* rateMemory() const { return rateMemButton; }
    QSpinBox* rateMemoryTime() const { return rateMemTimeSpin; }
    QSpinBox* rateMemoryFilter() const { return rateMemFilterSpin; }
    NotificationButton* positionMemory() const { return posMemButton; }

public slots:
    void onStreamsStarted();
    void onStreamsStopped();
    void onMpcChanged(bool enable, double angle);
    void onRateMemoryChanged(bool enable, int timeout, int filterPeriod);
    void onPositionMemoryChanged(bool enable);
    void onRateMemoryStatusChanged(bool enable, bool active);
    void onPositionMemoryStatusChanged(bool enable, bool active);
    void sendMpcUpdate();
    void sendRateMemUpdate();
    void sendPosMemUpdate();

private:
    AppData& data;
    ChannelFollower* follower = nullptr;
    EditMarks* edits = nullptr;
    SwitchButton* mpcSwitch = nullptr;
    QDoubleSpinBox* mpcAngleSpin = nullptr;
    NotificationButton* rateMemButton = nullptr;
    QSpinBox* rateMemTimeSpin = nullptr;
    QSpinBox* rateMemFilterSpin = nullptr;
    NotificationButton* posMemButton = nullptr;
    // What the controller last reported, shown again after a refusal.
    struct Reported
    {
        bool mpc = false;
        double mpcAngle = 0.0;
        bool rateMemory = false;
        int rateMemoryTime = 0;
        int rateMemoryFilter = 0;
        bool positionMemory = false;
    } reported;
};

} // namespace Zelvorin
