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

public slots:
    void onStatus(Zelvorin::Norvex::Dehydrator::Status status);
    void onEnableChanged(bool enable);

private:
    void load();
    // Emits the signal of every field that differs between the two, or of every field.
    void announce(const Norvex::Dehydrator::Status& before, const Norvex::Dehydrator::Status& after, bool all);
    bool judge(const Norvex::Dehydrator::Status& status) const;
    void setWarnings(bool on);

    AppData& data;
    ChannelFollower* follower;
    bool enabled = false;
    bool warningsFlag = false;
    Norvex::Dehydrator::Status cached;
};

} // namespace Zelvorin
