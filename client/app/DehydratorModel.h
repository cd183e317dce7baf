#pragma once

#include "dehydrator.pb.h"

#include <QObject>

namespace Zelvorin {

class ChannelFollower;

class AppData;
class DehydratorClientService;

// The client's cache of the dehydrator the controller monitors: its last status, turned into
// one change signal per field, its enable setting, and a warnings flag for the menu bar.
class DehydratorModel : public QObject
{
    Q_OBJECT

public:
    explicit DehydratorModel(AppData& data, QObject* parent = nullptr);

    bool warnings() const;
    const Norvex::Dehydrator::Status& status() const;
    // True while the status could not be read from the controller and no status has come since:
    // what status() holds then is not the controller's (the defaults, or what was there before).
    bool isUnread() const;

signals:
    void warningsChanged(bool warnings);
    void statusReceived();
    void connectedChanged(bool connected);
    void systemStatusChanged(bool on);
    void compressorChanged(bool on);
    void fanChanged(bool on);
    void heaterChanged(bool on);
    void totalAlarmChanged(bool alarm);
    void maintenanceRequiredChanged(bool alarm);
    void highLastRuntimeChanged(bool alarm);
    void highTemperatureChanged(bool alarm);
    void highHumidityChanged(bool alarm);
    void lowOutletPressureChanged(bool alarm);
    void highOutletPressureChanged(bool alarm);
    void highFlowChanged(bool alarm);
    void outletPressureChanged(double pressure);
    void tankPressureChanged(double pressure);
    void humidityChanged(double humidity);
    void flowChanged(double flow);
    void temperatureChanged(double temperature);
    void runtimeChanged(double runtime);
    void lastRuntimeChanged(double runtime);
    void unreadChanged(bool unread);

public slots:
    void onStatus(Zelvorin::Norvex::Dehydrator::Status status);
    void onEnableChanged(bool enable);

private:
    void load();
    // A status read from the controller: every field announced, whatever the cache held.
    void showRead(Norvex::Dehydrator::Status status);
    void setUnread(bool on);
    // Emits the signal of every field that differs between the two, or of every field.
    void announce(const Norvex::Dehydrator::Status& before, const Norvex::Dehydrator::Status& after, bool all);
    bool judge(const Norvex::Dehydrator::Status& status) const;
    void setWarnings(bool on);

    AppData& data;
    ChannelFollower* follower;
    bool enabled = false;
    bool warningsFlag = false;
    bool unread = false;
    // Whether a status came since the last start, so a failed read of it marks nothing.
    bool brought = false;
    Norvex::Dehydrator::Status cached;
};

} // namespace Zelvorin
