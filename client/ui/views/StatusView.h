#pragma once

#include <QList>
#include <QWidget>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace Zelvorin {

class AppData;
class ChannelFollower;

// The system status dashboard: each axis's servo and limit lights with its fault codes, the
// dehydrator's alarms, machines and readings, the GPS position and heading, the IMU attitude, and
// "Clear Faults". It shows the live status, dehydrator and location models; it asks the
// controller only which optional groups to show.
class StatusView : public QWidget
{
    Q_OBJECT

public:
    // The fault codes an axis group lists; more are counted after them.
    static constexpr int FaultCodesShown = 24;

    explicit StatusView(AppData& data, QWidget* parent = nullptr);
    ~StatusView() override;

public slots:
    void onStreamsStarted();
    void onStreamsStopped();
    void onClearFaultsClicked();
    void onFaultCodesChanged(int axis, QList<int> codes);
    void onLocationDeviceChanged(QString id);
    void onLocationChanged();
    void onAttitudeChanged();
    void showDehydrator(bool show);
    void setTankPressure(double pressure);
    void setOutletPressure(double pressure);
    void setFlowRate(double rate);
    void setTemp(double temp);
    void setHumidity(double percent);

private:
    // The widgets the slots write, by what they show.
    enum Index {
        AzimuthFaults,
        ElevationFaults,
        TankPressure,
        OutletPressure,
        FlowRate,
        Temperature,
        Humidity,
        GpsConnected,
        PositionValid,
        HeadingValid,
        Latitude,
        Longitude,
        Altitude,
        Heading,
        ImuConnected,
        AttitudeValid,
        Yaw,
        Pitch,
        Roll,
        WidgetCount
    };

    QGroupBox* buildAxisGroup(int axis);
    QGroupBox* buildDehydratorGroup();
    QGroupBox* buildLocationGroup();
    QGroupBox* buildAttitudeGroup();
    void setReading(Index index, double value);
    QLabel* label(Index index) const;
    QCheckBox* indicator(Index index) const;
    // Marks what the models could not read from the controller.
    void showUnread();

    // The loads of the optional groups, side by side.
    enum Load { DehydratorLoad, LocationLoad };

    AppData& data;
    ChannelFollower* follower = nullptr;
    QList<QWidget*> rows;
    QPushButton* clearFaultsButton = nullptr;
    QGroupBox* dehydratorGroup = nullptr;
    QGroupBox* locationGroup = nullptr;
    QGroupBox* attitudeGroup = nullptr;
    std::array<QWidget*, WidgetCount> widgets{};
    // The dehydrator's lights and readings, marked together while its status is unread.
    QList<QWidget*> dehydratorFields;
};

} // namespace Zelvorin
