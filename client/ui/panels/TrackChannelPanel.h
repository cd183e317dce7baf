#pragma once

#include "Zelvorin/Core/Status.h"

#include <QList>
#include <QWidget>

#include <array>
#include <functional>

class QDoubleSpinBox;
class QSpinBox;

namespace Zelvorin {

class AppData;
class ChannelFollower;
class EditMarks;
class NotificationButton;
class SwitchButton;
class TrackClientService;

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
    // The settings the panel reads and sends, each with its fields.
    enum Setting { Mpc, RateMemory, PositionMemory, Settings };
    QList<QWidget*> fieldsOf(Setting setting) const;
    // A setting whose read failed shows unread until it is read, announced or sent.
    void setUnread(Setting setting, bool unread);

    // Sends a setting; a refused one the operator changed is reported and `restore` shows the
    // controller's value again; an unchanged one goes out quietly.
    void sendTrack(Setting setting, bool changed, const QString& heading, const QString& label,
                   std::function<Core::Status(TrackClientService&)> send, std::function<void()> restore);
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
    std::array<bool, Settings> unread{};
};

} // namespace Zelvorin
